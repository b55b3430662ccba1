#include "platform/contacts/AddressBook.h"
#include "platform/foundation/Files.h"
#include "tests/support/Khard.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace contacts;

namespace {

class AddressBookTest : public testing::Test {
protected:
    std::filesystem::path folder = testing_support::makeTemporaryDirectory("contacts");

    void write(const std::string& name, std::string_view text)
    {
        ASSERT_TRUE(foundation::files::writeAtomically(folder / name, foundation::dataFromString(text)));
    }
    std::string contents(const std::string& name)
    {
        auto data = foundation::files::read(folder / name);
        return data ? std::string(foundation::stringView(*data)) : "<missing>";
    }
    std::vector<std::string> fileNames()
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::shared_ptr<Record> organization(const std::string& name)
    {
        auto record = Record::createPerson();
        record->setKind(Kind::Organization);
        record->setValue(StringProperty::Organization, name);
        return record;
    }
};

TEST_F(AddressBookTest, ChangesReachTheFolderOnlyOnSave)
{
    auto book = AddressBook::open(folder);
    ASSERT_TRUE(book);
    auto record = organization("Harbour Bakery");
    EXPECT_TRUE(book->addRecord(record));
    EXPECT_FALSE(book->addRecord(record));
    EXPECT_TRUE(book->hasUnsavedChanges());
    EXPECT_TRUE(fileNames().empty());

    ASSERT_TRUE(book->save());
    EXPECT_FALSE(book->hasUnsavedChanges());
    ASSERT_EQ(fileNames().size(), 1u);
    EXPECT_EQ(fileNames()[0], record->uid().substr(9) + ".vcf");

    auto again = AddressBook::open(folder);
    ASSERT_EQ(again->allPeople().size(), 1u);
    auto loaded = again->allPeople()[0];
    EXPECT_EQ(loaded->copyValue(StringProperty::Organization), "Harbour Bakery");
    EXPECT_TRUE(again->removeRecord(loaded));
    EXPECT_FALSE(again->removeRecord(loaded));
    EXPECT_EQ(fileNames().size(), 1u);
    ASSERT_TRUE(again->save());
    EXPECT_TRUE(fileNames().empty());
}

TEST_F(AddressBookTest, AdditionsAndRemovalsAreSavedTogether)
{
    {
        auto book = AddressBook::open(folder);
        book->addRecord(organization("Old"));
        ASSERT_TRUE(book->save());
    }
    auto book = AddressBook::open(folder);
    book->removeRecord(book->allPeople()[0]);
    book->addRecord(organization("New"));
    ASSERT_TRUE(book->save());
    auto reopened = AddressBook::open(folder);
    ASSERT_EQ(reopened->allPeople().size(), 1u);
    EXPECT_EQ(reopened->allPeople()[0]->copyValue(StringProperty::Organization), "New");
}

TEST_F(AddressBookTest, NeverTouchesFilesItDidNotRead)
{
    const std::string twoCards = "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:A\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:"
                                 "4.0\r\nFN:B\r\nEND:VCARD\r\n";
    const std::string latin1 = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Caf\xE9\r\nEND:VCARD\r\n";
    write("two.vcf", twoCards);
    write("latin1.vcf", latin1);
    write("notes.txt", "not a card");
    write("other.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:org\r\nORG:Other\r\nFN:Other\r\nEND:VCARD\r\n");

    auto book = AddressBook::open(folder);
    ASSERT_EQ(book->allPeople().size(), 1u);
    book->addRecord(organization("Mine"));
    ASSERT_TRUE(book->save());

    EXPECT_EQ(contents("two.vcf"), twoCards);
    EXPECT_EQ(contents("latin1.vcf"), latin1);
    EXPECT_EQ(contents("notes.txt"), "not a card");
    EXPECT_EQ(fileNames().size(), 5u);
}

TEST_F(AddressBookTest, AFailedSaveReportsWhyAndKeepsTheChanges)
{
    auto book = AddressBook::open(folder);
    book->addRecord(organization("Harbour Bakery"));
    std::filesystem::remove(folder);
    ASSERT_TRUE(foundation::files::writeAtomically(
        folder, foundation::dataFromString("a file where the folder was")));
    foundation::Error error;
    EXPECT_FALSE(book->save(&error));
    EXPECT_EQ(error.domain, AddressBook::ErrorDomain);
    EXPECT_TRUE(book->hasUnsavedChanges());

    std::filesystem::remove(folder);
    std::filesystem::create_directory(folder);
    EXPECT_TRUE(book->save());
    EXPECT_EQ(fileNames().size(), 1u);
}

// The folder is a real vdir: another address-book program lists what we wrote.
TEST_F(AddressBookTest, AVCardReaderListsTheSavedContact)
{
    auto record = organization("Harbour Bakery");
    record->setValue(MultiStringProperty::Phone, {{"work", "+44 23 9200 0100"}});
    record->setValue(MultiStringProperty::Email, {{"orders", "orders@harbour.example"}});
    record->setValue(StringProperty::Note, "Fresh bread, daily; since 1921");
    auto book = AddressBook::open(folder);
    book->addRecord(record);
    ASSERT_TRUE(book->save());

    std::string shown = testing_support::khardShow(folder, "Harbour Bakery");
    for (const char* expected : {"Name: Harbour Bakery", "Kind: organisation", "work: +44 23 9200 0100",
             "orders: orders@harbour.example", "Fresh bread, daily; since 1921"})
        EXPECT_NE(shown.find(expected), std::string::npos) << expected << " in\n" << shown;
}

} // namespace
