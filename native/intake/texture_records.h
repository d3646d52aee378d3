// The texture files the scan finds, measured side by side while the walk goes on: each file's
// size and header facts from one read of its first bytes. The records, and the problems met
// (by the walk, or in a file's header), come out in the order the walk met them, whatever the
// order of the measuring.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cancel.h"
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

// What the scan answers of the files added: the records and the problems, each in order.
struct MeasuredFiles {
    std::vector<ScannedTexture> textures;
    std::vector<ScanProblem> problems;
};

// The lower-case supported extension of `name`, or nothing.
std::optional<std::string> supported_extension(const NativeString& name);

class TextureRecords {
  public:
    // `threads`: how many threads measure, the calling one among them (it joins in at the end).
    // Once `cancel` (when given) is raised, no more files are measured.
    explicit TextureRecords(unsigned threads, const platform::CancelSource* cancel = nullptr);
    ~TextureRecords();
    TextureRecords(const TextureRecords&) = delete;
    TextureRecords& operator=(const TextureRecords&) = delete;

    // Queues a file to measure (from the thread that walks).
    void add(Candidate file);
    // Queues a problem the walk met, to come out in its place among the files' problems.
    void add_problem(ScanProblem problem);

    // Measures what is left and answers every record and problem, in the order they were
    // added (a file that cannot be read at all is left out).
    MeasuredFiles finish();

  private:
    struct Shared;
    void hand_over();  // the files gathered so far become one piece of work

    // One file to measure, or a problem already known.
    struct Item {
        Candidate file;
        std::optional<ScanProblem> problem;
    };

    std::unique_ptr<Shared> shared_;
    std::vector<Item> gathering_;
};

}  // namespace texmint::intake
