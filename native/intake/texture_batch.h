// The texture files the scan has found, measured in batches: each file's size and header
// facts from one read of its first bytes, the records appended in the order the files came.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_heads.h"
#include "platform/files.h"
#include "records/records.h"

namespace texmint::intake {

using NativeString = std::filesystem::path::string_type;

// One texture file to measure: its path as joined or given and its relative path, in the
// system's own form (a path object per file would split each into components).
struct Candidate {
    NativeString path;
    NativeString name;
    std::optional<NativeString> relative;             // nothing: there is no root, use the name
    std::optional<platform::FileFacts> facts;         // when already queried
    const platform::FolderListing* folder = nullptr;  // the listing it came from, if any
    std::string ext;                                  // lower case, supported
};

// The lower-case supported extension of `name`, or nothing.
std::optional<std::string> supported_extension(const NativeString& name);

class TextureBatch {
  public:
    // `batched_reads` false: the files are read one after another.
    TextureBatch(std::vector<ScannedTexture>& out, bool batched_reads);

    // Queues a file; a full batch is measured at once. A candidate's folder listing must
    // stay until the batch is measured.
    void add(Candidate file);
    // Measures what is queued.
    void flush();

  private:
    std::vector<ScannedTexture>& out_;
    platform::HeadReader reader_;
    std::vector<Candidate> pending_;
};

}  // namespace texmint::intake
