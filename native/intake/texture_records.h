// The texture files the scan finds, measured side by side while the walk goes on: each file's
// size and header facts from one read of its first bytes. The records come out in the order
// the files were found, whatever the order of the measuring.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "records/records.h"

namespace texmint::intake {

using NativeString = std::filesystem::path::string_type;

// One texture file to measure: its path as joined or given and its relative path, in the
// system's own form (a path object per file would split each into components).
struct Candidate {
    NativeString path;
    NativeString name;
    std::optional<NativeString> relative;      // nothing: there is no root, use the name
    std::optional<platform::FileFacts> facts;  // when already queried
    bool listed_regular = false;               // its folder's listing says it is a regular file
    std::string ext;                           // lower case, supported
};

// The lower-case supported extension of `name`, or nothing.
std::optional<std::string> supported_extension(const NativeString& name);

class TextureRecords {
  public:
    // `threads`: how many threads measure, the calling one among them (it joins in at the end).
    explicit TextureRecords(unsigned threads);
    ~TextureRecords();
    TextureRecords(const TextureRecords&) = delete;
    TextureRecords& operator=(const TextureRecords&) = delete;

    // Queues a file to measure (from the thread that walks).
    void add(Candidate file);

    // Measures what is left and answers every record, in the order the files were added (a
    // file that cannot be read at all is left out).
    std::vector<ScannedTexture> finish();

  private:
    struct Shared;
    void hand_over();  // the files gathered so far become one piece of work

    std::unique_ptr<Shared> shared_;
    std::vector<Candidate> gathering_;
};

}  // namespace texmint::intake
