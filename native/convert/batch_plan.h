// What becomes of each texture of a batch, decided in request order before anything is
// encoded: its output folder and name (numbered names, "_converted", the same-batch rules), or
// why it is skipped or fails. One rule for the conversion and for plan_outputs, which tells the
// page where each result would go without writing anything.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "budget/target_size.h"
#include "convert/target_claims.h"
#include "platform/moves.h"
#include "platform/result.h"
#include "records/records.h"

namespace texmint::convert {

struct Plan {
    enum class Kind { kEncode, kSkip, kFail } kind = Kind::kFail;
    std::string own_target;   // the result's own name, when it could be told
    std::string folder;       // kEncode: the output folder (made as the file is placed)
    std::string target;       // kEncode: the path to write
    std::string base_target;  // kEncode with "rename": the name numbering starts from
    platform::MoveMode move = platform::MoveMode::kReplace;
    bool exists = false;                      // something was at own_target when planned
    bool up_to_date = false;                  // a file at own_target written after the source
    std::string reason;                       // kFail: why, in the user's words
    std::optional<budget::Size> source_size;  // from the source's header
    std::uint64_t memory = 0;                 // kEncode: what the engine will hold, roughly
    std::uint32_t width = 0, height = 0;      // kEncode: the size written; 0 when unknown
};

// Whether the plan estimates what the engine will hold and write (the conversion needs it;
// plan_outputs reads a header only where an "Up to" size needs it).
enum class Estimates { kWanted, kNotWanted };

// The plan of one texture, taking its name in `claims` (so that a later texture of the batch
// knows it is taken). Nothing is made or written: the output folder is made as the file is
// placed, and what surely stops that is told here.
Plan plan_texture(const TextureInput& texture, const ConvertOptions& options, TargetClaims& claims,
                  Estimates estimates);

// Fails when a texture's relative path could lead out of the output folder ("..", a root, a
// drive), naming the first such texture. Checked before anything is planned or written.
Status check_relative_paths(const std::vector<TextureInput>& files);

// plan_outputs: the plan of every texture, in request order; nothing is created or written.
Result<std::vector<OutputPlan>> plan_outputs(const std::vector<TextureInput>& files,
                                             const ConvertOptions& options);

}  // namespace texmint::convert
