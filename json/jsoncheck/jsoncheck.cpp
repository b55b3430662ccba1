// jsoncheck [--dictionary] [FILE]
//
// Reads FILE (or standard input when there is none or it is "-") the way the ad client reads a
// server's reply and prints what it makes of it as compact JSON, exit status 0; or, when the text
// does not read, one line "error DOMAIN CODE: MESSAGE", exit status 1. With --dictionary the text
// must begin with a dictionary, as the ad client asks of every reply. Bad arguments or an unreadable
// file: a message on standard error, exit status 2.

#include "platform/foundation/Files.h"
#include "json/CJSONDeserializer.h"
#include "json/JSONWriter.h"

#include <cstdio>
#include <iostream>
#include <iterator>
#include <optional>
#include <string_view>

namespace {

constexpr std::size_t kMaximumInputBytes = 64 * 1024 * 1024;

std::optional<foundation::Data> readStandardInput()
{
    foundation::Data data;
    char buffer[65536];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
        if (data.size() + count > kMaximumInputBytes)
            return std::nullopt;
        data.insert(data.end(), buffer, buffer + count);
    }
    if (std::ferror(stdin))
        return std::nullopt;
    return data;
}

int usage()
{
    std::cerr << "usage: jsoncheck [--dictionary] [FILE]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    bool asDictionary = false;
    std::optional<std::string_view> path;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument == "--dictionary")
            asDictionary = true;
        else if (!path && (argument == "-" || !argument.starts_with("-")))
            path = argument;
        else
            return usage();
    }

    std::optional<foundation::Data> data = !path || *path == "-"
        ? readStandardInput()
        : foundation::files::read(std::string(*path), kMaximumInputBytes);
    if (!data) {
        std::cerr << "jsoncheck: cannot read " << (path ? *path : "standard input") << "\n";
        return 2;
    }

    json::CJSONDeserializer deserializer;
    foundation::Error error;
    std::optional<json::Value> value;
    if (asDictionary) {
        if (std::optional<json::Dictionary> dictionary = deserializer.deserializeAsDictionary(*data, &error))
            value = json::Value(std::move(*dictionary));
    } else {
        value = deserializer.deserialize(*data, &error);
    }

    if (value) {
        std::cout << json::compactJSON(*value) << "\n";
        return 0;
    }
    if (error.domain.empty())
        std::cout << "error: the text does not begin with a value\n";
    else if (error.message)
        std::cout << "error " << error.domain << " " << error.code << ": " << *error.message << "\n";
    else
        std::cout << "error " << error.domain << " " << error.code << "\n";
    return 1;
}
