#pragma once

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace testing_support {

// For programs outside the test suite (benchmarks): the stores write under the documents directory,
// so keep them in a folder of their own, removed when this goes.
struct PrivateDocuments {
    std::filesystem::path folder;
    PrivateDocuments()
    {
        char name[] = "/tmp/tambrel-bench-XXXXXX";
        if (mkdtemp(name)) {
            folder = name;
            setenv("TAMBREL_DOCUMENTS_DIR", name, 1);
        }
    }
    ~PrivateDocuments()
    {
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }
    PrivateDocuments(const PrivateDocuments&) = delete;
    PrivateDocuments& operator=(const PrivateDocuments&) = delete;
};

} // namespace testing_support
