// Packs the items of resources/filestore/manifest.tsv into a C++ source file:
//
//   qv_filestore_pack <manifest.tsv> <output.cpp>
//
// Manifest lines (tab-separated; "#" starts a comment line): index, name, file name, source.
// "-" stands for an empty name or file name, and for an item without content. A source is a
// path relative to the manifest's folder; "a|b" takes the first of the two that exists.
// "dictionary.tsv+folder" is the default dictionary (Portuguese TAB English per line) with the
// translations of the folder's <code>.tsv files (Portuguese TAB translation per line) joined in:
// a first line "#lang<TAB>pt<TAB>en<TAB><code>..." and then one row per dictionary line, an empty
// cell where a language lacks the phrase. Translations of phrases the dictionary lacks are left
// out.
//
// Every item is kept as its payload: a 32-bit little-endian count N, then N bytes of one zlib
// stream (deflate at the maximum level) that inflates to a 32-bit little-endian length L followed
// by the L bytes of the file. The output defines qv::filestore::kBlob (the payloads one after the
// other), kBlobSize and kIndex (one line per item: index, name, file name, file size, offset and
// payload size, tab-separated).

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Item {
    int index = -1;
    std::string name, fileName, source;
    std::vector<unsigned char> file, payload;
    std::size_t offset = 0;
};

[[noreturn]] void die(const std::string& why) {
    std::cerr << "qv_filestore_pack: " << why << "\n";
    std::exit(1);
}

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : line) {
        if (c == '\t') {
            out.push_back(cur);
            cur.clear();
        } else if (c != '\r') {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

std::vector<unsigned char> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) die("cannot read " + path.string());
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>());
}

std::vector<std::string> readLines(const fs::path& path) {
    const std::vector<unsigned char> bytes = readFile(path);
    std::vector<std::string> lines;
    std::string cur;
    for (unsigned char c : bytes) {
        if (c == '\n') {
            lines.push_back(cur);
            cur.clear();
        } else if (c != '\r') {
            cur += static_cast<char>(c);
        }
    }
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}

// The dictionary with its translations folder joined in (see the head of this file).
std::vector<unsigned char> joinDictionary(const fs::path& dictionary, const fs::path& folder) {
    std::vector<fs::path> files;
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file() && entry.path().extension() == ".tsv")
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());

    std::vector<std::map<std::string, std::string>> texts(files.size());
    std::string out = "#lang\tpt\ten";
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string code = files[i].stem().string();
        if (code == "pt" || code == "en")
            die(files[i].string() + ": Portuguese and English live in the dictionary itself");
        out += '\t' + code;
        int lineNo = 0;
        for (const std::string& line : readLines(files[i])) {
            ++lineNo;
            if (line.empty()) continue;
            const auto f = splitTabs(line);
            if (f.size() != 2 || f[0].empty())
                die(files[i].string() + ":" + std::to_string(lineNo) +
                    ": expected Portuguese TAB translation");
            if (!texts[i].emplace(f[0], f[1]).second)
                die(files[i].string() + ":" + std::to_string(lineNo) +
                    ": the phrase is translated twice");
        }
    }
    out += '\n';
    for (const std::string& line : readLines(dictionary)) {
        if (line.empty()) continue;
        const auto f = splitTabs(line);
        out += f[0] + '\t' + (f.size() > 1 ? f[1] : std::string());
        for (const auto& language : texts) {
            const auto it = language.find(f[0]);
            out += '\t' + (it == language.end() ? std::string() : it->second);
        }
        out += '\n';
    }
    return std::vector<unsigned char>(out.begin(), out.end());
}

void putLe32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

std::vector<unsigned char> makePayload(const std::vector<unsigned char>& file) {
    if (file.size() > 0xFFFFFFFFu) die("an item is larger than 4 GiB");
    std::vector<unsigned char> plain;
    plain.reserve(file.size() + 4);
    putLe32(plain, static_cast<std::uint32_t>(file.size()));
    plain.insert(plain.end(), file.begin(), file.end());
    uLongf len = compressBound(static_cast<uLong>(plain.size()));
    std::vector<unsigned char> packed(len);
    if (compress2(packed.data(), &len, plain.data(), static_cast<uLong>(plain.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        die("zlib failed");
    packed.resize(len);
    std::vector<unsigned char> payload;
    payload.reserve(packed.size() + 4);
    putLe32(payload, static_cast<std::uint32_t>(packed.size()));
    payload.insert(payload.end(), packed.begin(), packed.end());
    return payload;
}

std::string cString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n\"\n    \"";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) die("usage: qv_filestore_pack <manifest.tsv> <output.cpp>");
    const fs::path manifest = argv[1];
    const fs::path output = argv[2];
    std::ifstream in(manifest);
    if (!in) die("cannot read " + manifest.string());

    std::map<int, Item> items;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (line.empty() || line[0] == '#' || line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        const auto f = splitTabs(line);
        if (f.size() != 4)
            die(manifest.string() + ":" + std::to_string(lineNo) +
                ": expected 4 tab-separated fields");
        Item item;
        try {
            item.index = std::stoi(f[0]);
        } catch (...) {
            die(manifest.string() + ":" + std::to_string(lineNo) + ": bad index");
        }
        if (item.index < 0 || items.count(item.index))
            die(manifest.string() + ":" + std::to_string(lineNo) + ": bad or repeated index");
        item.name = f[1] == "-" ? std::string() : f[1];
        item.fileName = f[2] == "-" ? std::string() : f[2];
        if (item.fileName.find_first_of("/\\") != std::string::npos)
            die(manifest.string() + ":" + std::to_string(lineNo) + ": a file name has no folder");
        if (f[3] != "-") {
            std::string chosen;
            std::stringstream alternatives(f[3]);
            std::string alt;
            while (std::getline(alternatives, alt, '|'))
                if (chosen.empty() &&
                    fs::exists(manifest.parent_path() / alt.substr(0, alt.find('+'))))
                    chosen = alt;
            if (chosen.empty())
                die(manifest.string() + ":" + std::to_string(lineNo) + ": no source file " + f[3]);
            item.source = chosen;
            const std::size_t plus = chosen.find('+');
            item.file = plus == std::string::npos
                            ? readFile(manifest.parent_path() / chosen)
                            : joinDictionary(manifest.parent_path() / chosen.substr(0, plus),
                                             manifest.parent_path() / chosen.substr(plus + 1));
        }
        item.payload = makePayload(item.file);
        items[item.index] = std::move(item);
    }
    if (items.empty()) die("the manifest lists no item");

    std::ostringstream index;
    std::vector<unsigned char> blob;
    for (auto& [i, item] : items) {
        item.offset = blob.size();
        blob.insert(blob.end(), item.payload.begin(), item.payload.end());
        index << item.index << '\t' << item.name << '\t' << item.fileName << '\t'
              << item.file.size() << '\t' << item.offset << '\t' << item.payload.size() << '\n';
    }

    std::ostringstream src;
    src << "// Generated by qv_filestore_pack from " << manifest.filename().string()
        << ". Do not edit.\n"
        << "namespace qv::filestore {\n"
        << "extern const unsigned char kBlob[];\n"
        << "extern const unsigned long long kBlobSize;\n"
        << "extern const char kIndex[];\n"
        << "alignas(8) const unsigned char kBlob[] = {\n";
    for (std::size_t i = 0; i < blob.size(); ++i) {
        src << static_cast<unsigned>(blob[i]) << ',';
        if (i % 32 == 31) src << '\n';
    }
    src << "\n};\n"
        << "const unsigned long long kBlobSize = " << blob.size() << "ULL;\n"
        << "const char kIndex[] =\n    " << cString(index.str()) << ";\n"
        << "}  // namespace qv::filestore\n";
    const std::string text = src.str();

    fs::create_directories(output.parent_path());
    const fs::path temp = output.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out || !(out << text) || !out.flush()) die("cannot write " + temp.string());
    }
    fs::rename(temp, output);
    return 0;
}
