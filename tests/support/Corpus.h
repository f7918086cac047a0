/*
 * Walks the corpus folder and its subfolders, and sorts the paths because directory order is
 * unspecified. An error ends the walk without throwing from the iterator, so the list can be empty
 * or partial.
 */
#pragma once
#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// Every .gif of the real-world corpus in tests/data/gif-corpus (ORV_GIF_CORPUS), sorted.
inline std::vector<std::string> GifCorpusFiles() {
    std::vector<std::string> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(ORV_GIF_CORPUS, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        if (it->is_regular_file() && it->path().extension() == ".gif") files.push_back(it->path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}
