/*
 * Tests AddressBook against a real folder of vCard files. open reads the cards, addRecord and
 * removeRecord change only memory, and save writes or deletes the matching files. The fixture
 * gives each test a fresh folder, helpers to write, read and list files there, and organization to
 * build a record. The tests check that save leaves alone files it did not read or that changed
 * since, follows no links, and keeps unsaved changes when it fails. They also check that it names
 * files safely and writes only cards small enough to read back. The last test has another
 * address-book program read the result.
 */
#include "platform/contacts/AddressBook.h"
#include "platform/contacts/VCardFormat.h"
#include "platform/foundation/Files.h"
#include "tests/support/Khard.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace contacts;
using namespace std::string_literals;

namespace {

class AddressBookTest : public testing::Test {
protected:
    std::filesystem::path folder = testing_support::makeTemporaryDirectory("contacts");

    void write(const std::string& name, std::string_view text)
    {
        // ASSERT in a void helper only ends the helper; the calling test carries on.
        ASSERT_TRUE(foundation::files::writeAtomically(folder / name, foundation::dataFromString(text)));
    }
    std::string contents(const std::string& name)
    {
        auto data = foundation::files::read(folder / name);
        // A missing or unreadable file gives the marker <missing>, so comparisons fail with a
        // readable value.
        return data ? std::string(foundation::stringView(*data)) : "<missing>";
    }
    std::vector<std::string> fileNames()
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename());
        // Directory order is unspecified; sorting gives stable comparisons and lets binary_search
        // work later.
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::shared_ptr<Record> organization(const std::string& name)
    {
        // Starts as a person record and is switched to the organization kind.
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
    // Adding the same record again returns false and adds nothing.
    EXPECT_FALSE(book->addRecord(record));
    EXPECT_TRUE(book->hasUnsavedChanges());
    EXPECT_TRUE(fileNames().empty());

    ASSERT_TRUE(book->save());
    EXPECT_FALSE(book->hasUnsavedChanges());
    ASSERT_EQ(fileNames().size(), 1u);
    // The file is named after the UID without its first nine characters, plus .vcf.
    EXPECT_EQ(fileNames()[0], record->uid().substr(9) + ".vcf");

    auto again = AddressBook::open(folder);
    ASSERT_EQ(again->allPeople().size(), 1u);
    auto loaded = again->allPeople()[0];
    EXPECT_EQ(loaded->copyValue(StringProperty::Organization), "Harbour Bakery");
    // Removal takes effect only in memory; the file stays until the save below deletes it.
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
    // One save must both delete the old card's file and write the new one.
    book->removeRecord(book->allPeople()[0]);
    book->addRecord(organization("New"));
    ASSERT_TRUE(book->save());
    auto reopened = AddressBook::open(folder);
    ASSERT_EQ(reopened->allPeople().size(), 1u);
    EXPECT_EQ(reopened->allPeople()[0]->copyValue(StringProperty::Organization), "New");
}

TEST_F(AddressBookTest, NeverTouchesFilesItDidNotRead)
{
    // Files the book does not take on: two cards in one file, a Latin-1 byte in a version 3.0
    // card, and a name without .vcf. Of the four files, only one person is loaded.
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
    // The four files written above plus the new card.
    EXPECT_EQ(fileNames().size(), 5u);
}

TEST_F(AddressBookTest, AFailedSaveReportsWhyAndKeepsTheChanges)
{
    auto book = AddressBook::open(folder);
    book->addRecord(organization("Harbour Bakery"));
    // A regular file now sits where the folder was, so save cannot write into it.
    std::filesystem::remove(folder);
    ASSERT_TRUE(foundation::files::writeAtomically(
        folder, foundation::dataFromString("a file where the folder was")));
    foundation::Error error;
    EXPECT_FALSE(book->save(&error));
    EXPECT_EQ(error.domain, AddressBook::ErrorDomain);
    // The failed save keeps the record as unsaved, so the retry below writes it.
    EXPECT_TRUE(book->hasUnsavedChanges());

    std::filesystem::remove(folder);
    std::filesystem::create_directory(folder);
    EXPECT_TRUE(book->save());
    EXPECT_EQ(fileNames().size(), 1u);
}

// Whatever else the folder holds, open() reads the cards it can and skips the rest, each on its own,
// without following a link anywhere; and saving still works.
TEST_F(AddressBookTest, OpenSkipsEntriesThatAreNotReadableCardsAndFollowsNoLinks)
{
    const std::string card
        = "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:org\r\nORG:Outside\r\nFN:Outside\r\nEND:VCARD\r\n";
    // One entry that cannot even be looked at (a link to itself) is enough to try.
    std::filesystem::create_symlink(folder / "loop.vcf", folder / "loop.vcf");
    // open must succeed even when an entry cannot be examined.
    ASSERT_TRUE(AddressBook::open(folder));

    std::filesystem::path outside = testing_support::makeTemporaryDirectory("outside");
    ASSERT_TRUE(foundation::files::writeAtomically(outside / "card.vcf", foundation::dataFromString(card)));
    // Over the size limit, sparse: reading them would take the memory.
    for (auto [path, size] : {std::pair {outside / "huge", off_t(1) << 30},
             std::pair {folder / "huge.vcf", off_t(AddressBook::MaximumCardSize) + 1}}) {
        ASSERT_TRUE(foundation::files::writeAtomically(path, foundation::dataFromString(card)));
        // truncate extends each file without writing data, so it is sparse: 1 GiB outside the
        // folder and one byte over the limit inside it.
        ASSERT_EQ(truncate(path.c_str(), size), 0);
    }
    write("mine.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:org\r\nORG:Mine\r\nFN:Mine\r\nEND:VCARD\r\n");
    // The s suffix keeps the embedded NUL; without it the string would end at \0.
    write("binary.vcf", "BEGIN:VCARD\r\nFN:\0\xFF\r\nEND:VCARD\r\n"s);
    std::filesystem::create_directory(folder / "folder.vcf");
    // Opening a FIFO for reading blocks until there is a writer, so reading it as a card would
    // hang.
    ASSERT_EQ(mkfifo((folder / "pipe.vcf").c_str(), 0644), 0);
    // Links to a card outside, to the huge file, to a system file, back to mine.vcf and to
    // nowhere; Mine is counted once, from mine.vcf itself.
    std::filesystem::create_symlink(outside / "card.vcf", folder / "link-outside.vcf");
    std::filesystem::create_symlink(outside / "huge", folder / "link-huge.vcf");
    std::filesystem::create_symlink("/etc/passwd", folder / "link-passwd.vcf");
    std::filesystem::create_symlink(folder / "mine.vcf", folder / "link-inside.vcf");
    std::filesystem::create_symlink(folder / "missing", folder / "dangling.vcf");
    auto before = fileNames();

    auto book = AddressBook::open(folder);
    ASSERT_TRUE(book);
    ASSERT_EQ(book->allPeople().size(), 1u);
    EXPECT_EQ(book->allPeople()[0]->copyValue(StringProperty::Organization), "Mine");
    book->addRecord(organization("New"));
    ASSERT_TRUE(book->save());
    auto after = fileNames();
    // Exactly one new file appears and every earlier entry remains, and the outside card is
    // compared byte for byte.
    EXPECT_EQ(after.size(), before.size() + 1);
    for (const auto& name : before)
        EXPECT_TRUE(std::binary_search(after.begin(), after.end(), name)) << name;
    EXPECT_EQ(foundation::stringView(*foundation::files::read(outside / "card.vcf")), card);
}

// A file is replaced or deleted only while it is the one that was read: what another program wrote
// there since stays.
TEST_F(AddressBookTest, NeverReplacesOrDeletesAFileChangedSinceItWasRead)
{
    const std::string ours = "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:org\r\nORG:Ours\r\nFN:Ours\r\nEND:VCARD\r\n";
    const std::string theirs = "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:org\r\nORG:Theirs\r\nEND:VCARD\r\n";
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> change;
    } cases[] = {
        {"replaced", [&](const auto& path) { write(path.filename(), theirs); }},
        {"rewritten in place",
            [&](const auto& path) {
                // Truncates and rewrites the same file, so the file itself stays and only its
                // bytes change.
                FILE* file = fopen(path.c_str(), "w");
                fputs(theirs.c_str(), file);
                fclose(file);
            }},
        {"made a link",
            [&](const auto& path) {
                // Replaces the file with a link to the other program's card; contents reads
                // through the link.
                write("theirs", theirs);
                std::filesystem::remove(path);
                std::filesystem::create_symlink(folder / "theirs", path);
            }},
    };
    for (const auto& test : cases) {
        for (bool removing : {true, false}) {
            SCOPED_TRACE(std::string(test.name) + (removing ? ", removed" : ", changed"));
            // Each case starts from a fresh folder holding only our card.
            std::filesystem::remove_all(folder);
            std::filesystem::create_directory(folder);
            write("a.vcf", ours);
            auto book = AddressBook::open(folder);
            ASSERT_EQ(book->allPeople().size(), 1u);
            auto record = book->allPeople()[0];
            test.change(folder / "a.vcf");
            // Either branch gives the book a pending change to a file another program has changed
            // since it was read.
            if (removing)
                book->removeRecord(record);
            else
                record->setValue(StringProperty::Note, "changed");
            foundation::Error error;
            // Whether deleting or rewriting, save refuses, reports the book's error domain and
            // keeps the change pending.
            EXPECT_FALSE(book->save(&error));
            EXPECT_EQ(error.domain, AddressBook::ErrorDomain);
            EXPECT_TRUE(book->hasUnsavedChanges());
            EXPECT_EQ(contents("a.vcf"), theirs);
        }
    }
}

TEST_F(AddressBookTest, SavesOnlyInsideTheFolderAndOnlyCardsItCanReadBack)
{
    // A UID from another program's card names the file of its record: never a path, never too long,
    // never a file already there.
    write("taken.vcf", "not ours");
    // The first UID carries a path, 300 letters and a non-ASCII character; the second names a file
    // that already exists.
    for (std::string uid : {"urn:uuid:../../" + std::string(300, 'a') + "/\xC3\xA9", std::string("taken")}) {
        auto record = VCardFormat::parse("BEGIN:VCARD\r\nUID:" + uid + "\r\nFN:x\r\nEND:VCARD\r\n");
        ASSERT_TRUE(record);
        record->setValue(StringProperty::Note, "saved");
        auto book = AddressBook::open(folder);
        book->addRecord(record);
        ASSERT_TRUE(book->save());
    }
    // The first file is 64 a's, so the path characters and the é are gone and the length is
    // capped. The second is numbered taken-2 rather than replacing taken.vcf.
    EXPECT_EQ(
        fileNames(), (std::vector<std::string> {std::string(64, 'a') + ".vcf", "taken-2.vcf", "taken.vcf"}));
    EXPECT_EQ(contents("taken.vcf"), "not ours");

    // A card too large to be read back is not written at all.
    auto book = AddressBook::open(folder);
    auto large = organization("Large");
    // A note of MaximumCardSize characters alone makes the written card larger than the limit.
    large->setValue(StringProperty::Note, std::string(AddressBook::MaximumCardSize, 'n'));
    book->addRecord(large);
    foundation::Error error;
    EXPECT_FALSE(book->save(&error));
    EXPECT_EQ(error.domain, AddressBook::ErrorDomain);
    // Still only the three files from above: nothing partial is left behind.
    EXPECT_EQ(fileNames().size(), 3u);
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

    // The other program's listing is searched for each expected line; Kind: organisation is that
    // program's spelling.
    std::string shown = testing_support::khardShow(folder, "Harbour Bakery");
    for (const char* expected : {"Name: Harbour Bakery", "Kind: organisation", "work: +44 23 9200 0100",
             "orders: orders@harbour.example", "Fresh bread, daily; since 1921"})
        EXPECT_NE(shown.find(expected), std::string::npos) << expected << " in\n" << shown;
}

} // namespace
