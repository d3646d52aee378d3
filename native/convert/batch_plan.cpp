/*
 * Turns each texture's request into a Plan: encode, skip or fail, with the paths and estimates
 * that go with it. plan_texture checks the source, then the output folder, then the result's name,
 * and hands over to plan_target, which applies the existing-file mode. The batch's shared state is
 * TargetClaims: it knows the source paths from the start and gathers the names taken so far, so
 * the outcome depends on the order of the calls. plan_outputs runs the same steps without the
 * memory estimates and copies the plans into records.
 */
#include "convert/batch_plan.h"

#include <system_error>

#include "convert/output_folders.h"
#include "convert/placement.h"
#include "intake/file_kind.h"
#include "intake/probe.h"
#include "platform/path_parts.h"
#include "platform/system.h"
#include "platform/text.h"

namespace texmint::convert {

namespace fs = std::filesystem;

namespace {

// What the engine holds of an image of unknown size: a guess that lets a few run at once.
constexpr std::uint64_t kUnknownImageMemory = std::uint64_t{256} << 20;

// Takes the plan by value and keeps what was already set, so a failed plan can still tell its
// own_target, exists and up_to_date.
Plan fail(Plan plan, std::string reason) {
    plan.kind = Plan::Kind::kFail;
    plan.reason = std::move(reason);
    return plan;
}

// For messages and records alone; file access keeps using the original text, since the lossy form
// may name another file.
std::string shown(std::string_view text) {
    return platform::utf8_lossy(text);
}

// Bytes of an RGBA image with its mip chain.
std::uint64_t image_memory(budget::Size size) {
    // Four bytes a pixel, and a third more for the mips: 1024 x 1024 gives 5,592,405 bytes. The
    // cast stands first so that the whole product is computed in 64 bits.
    return std::uint64_t{size.width} * size.height * 4 * 4 / 3;
}

// The source's size as its header tells it.
std::optional<budget::Size> header_size(const TextureInput& texture,
                                        const platform::PathParts& source) {
    const auto ext = source.extension();
    const intake::HeaderFacts facts =
        intake::probe_header(platform::path_from_text(texture.path),
                             ext ? platform::ascii_lower(*ext) : std::string_view{});
    // One side alone is no use to the callers, so a half-known size counts as unknown.
    if (!facts.width || !facts.height) return std::nullopt;
    return budget::Size{*facts.width, *facts.height};
}

// What the engine holds for the texture (the decoded source and its resized copy with mips),
// and the size it writes.
void estimate(const TextureInput& texture, Plan& plan) {
    // Width and height stay 0 here, which the driver's dds_bytes reads as an unknown size.
    if (!plan.source_size) {
        plan.memory = kUnknownImageMemory;
        return;
    }
    // Falls back to the source's size when target_size gives none. A 2048 x 2048 source written at
    // 1024 x 1024 is counted as 22,369,621 + 5,592,405 bytes.
    const budget::Size target = budget::target_size(plan.source_size, texture.resolution,
                                                    texture.custom_width, texture.custom_height)
                                    .value_or(*plan.source_size);
    plan.memory = image_memory(*plan.source_size) + image_memory(target);
    plan.width = target.width;
    plan.height = target.height;
}

// The name a texture takes under the existing-file mode, knowing what the batch took before it.
Plan plan_target(const TextureInput& texture, Plan plan, const ConvertOptions& options,
                 TargetClaims& claims) {
    std::string target = plan.own_target;
    plan.kind = Plan::Kind::kEncode;
    switch (options.existing_mode) {
        case ExistingMode::kSkip:
            // A file another texture of the batch writes is not there to be skipped for; one
            // that was there before the batch is (and a skipped texture takes no name).
            if (auto owner = claims.owner_of(target)) {
                return fail(std::move(plan), "Another texture of this batch already wrote " +
                                                 shown(target) + " (" + shown(*owner) + ").");
            }
            // A skipped plan leaves target and reason empty; own_target still tells which file
            // stood in the way.
            if (exists_at(platform::path_from_text(target))) {
                plan.kind = Plan::Kind::kSkip;
                return plan;
            }
            claims.claim(target, texture.path);
            // A file may still appear at this name before the result is placed. Refusing to
            // replace it lets the driver see that the name is taken and, as base_target is empty,
            // report the texture as skipped.
            plan.move = platform::MoveMode::kNoReplace;
            break;
        case ExistingMode::kRename: {
            const platform::PathParts base(target);
            std::optional<std::string> free = claims.claim_free_name(base, texture.path);
            if (!free) {
                return fail(std::move(plan), "No free name is left beside " + shown(target) + ".");
            }
            // Kept so that the driver can ask for the next free name when another program takes
            // this one first. It must be filled before target is overwritten with the numbered
            // name.
            plan.base_target = std::move(target);
            target = std::move(*free);
            plan.move = platform::MoveMode::kNoReplace;
            break;
        }
        case ExistingMode::kReplace:
            // The claim returns the owner when an earlier texture holds the name. Without this
            // test the later result would silently overwrite the earlier one, because this mode's
            // move replaces files.
            if (auto owner = claims.claim(target, texture.path)) {
                return fail(std::move(plan), "Another texture of this batch already wrote " +
                                                 shown(target) + " (" + shown(*owner) + ").");
            }
            plan.move = platform::MoveMode::kReplace;
            break;
    }
    plan.target = std::move(target);
    return plan;
}

}  // namespace

// The name is claimed in the last step, so a texture that fails or is skipped earlier leaves it
// free for a later one.
Plan plan_texture(const TextureInput& texture, const ConvertOptions& options, TargetClaims& claims,
                  Estimates estimates) {
    Plan plan;
    const fs::path source_path = platform::path_from_text(texture.path);
    if (!exists_at(source_path)) return fail(std::move(plan), "The texture file was not found.");
    if (auto special = intake::not_a_regular_file(source_path)) {
        return fail(std::move(plan), std::move(*special));
    }
    const platform::PathParts source(texture.path);
    const std::string folder = output_folder_for(texture, options);
    // Must come before the folder is used as a path: system calls end a path at its first NUL and
    // would look at a different folder.
    if (folder.find('\0') != std::string::npos) {
        return fail(std::move(plan), "The output folder names no folder.");
    }
    if (const std::error_code ec = check_can_make(platform::path_from_text(folder))) {
        return fail(std::move(plan), output_folder_failure(folder, ec));
    }
    std::string target = target_path_for(source, folder);
    // Typical for a DDS source converted into its own folder, where the result's name can be the
    // source's own.
    if (claims.is_source(target)) {
        // Never write over a texture of this batch: take the name a DDS source would take.
        const std::string apart =
            platform::join_path(folder, target_name_for(source, true), source.style());
        // Gives up when the second name is no different or belongs to a source too; no third name
        // is tried.
        if (apart == target || claims.is_source(apart)) {
            return fail(std::move(plan), "Its output " + shown(target) +
                                             " would replace a texture of this batch, and so "
                                             "would " +
                                             shown(apart) + ".");
        }
        target = apart;
    }
    // Set only after the swap above, so that the checks for an existing and an up-to-date file
    // look at the name really meant. Plans that failed before this point have it empty.
    plan.own_target = target;
    const fs::path target_path = platform::path_from_text(target);
    plan.exists = exists_at(target_path);
    plan.up_to_date = plan.exists && is_up_to_date(source_path, target_path);

    // The header tells the engine's memory and an "Up to" size; a plan alone needs it only for
    // the latter.
    const std::optional<std::uint32_t> limit = shrink_limit(texture.resolution);
    if (estimates == Estimates::kWanted || limit) plan.source_size = header_size(texture, source);
    // Without a size, size_arguments would ask for no resizing and the result could exceed the
    // limit. The test stands before the up-to-date skip, so such a texture fails even if its
    // result is current.
    if (limit && !plan.source_size) {
        return fail(std::move(plan),
                    "Its size cannot be read from the file, so it cannot be kept "
                    "to at most " +
                        std::to_string(*limit) + " pixels a side.");
    }
    // Applies under every existing-file mode, and before any name is claimed: with "rename", no
    // numbered copy is made of a current result.
    if (options.skip_up_to_date && plan.up_to_date) {
        plan.kind = Plan::Kind::kSkip;
        return plan;
    }
    plan = plan_target(texture, std::move(plan), options, claims);
    if (plan.kind == Plan::Kind::kEncode) {
        plan.folder = folder;
        if (estimates == Estimates::kWanted) estimate(texture, plan);
    }
    return plan;
}

// An absent or empty relative path passes. One bad path fails the whole batch, not just its
// texture.
Status check_relative_paths(const std::vector<TextureInput>& files) {
    for (const TextureInput& file : files) {
        if (!file.relative_path || file.relative_path->empty()) continue;
        if (platform::PathParts(*file.relative_path).stays_below()) continue;
        return make_error("The relative path \"" + shown(*file.relative_path) + "\" of " +
                          shown(file.path) +
                          " leads out of the output folder: it must name folders below it, "
                          "without \"..\", a root or a drive. Nothing was written.");
    }
    return Done{};
}

Result<std::vector<OutputPlan>> plan_outputs(const std::vector<TextureInput>& files,
                                             const ConvertOptions& options) {
    if (Status checked = check_relative_paths(files); !checked) return checked.failure();
    std::vector<std::string> sources;
    for (const TextureInput& file : files) sources.push_back(file.path);
    // Needs all the sources before the first plan, so that a result cannot take the path of a
    // texture that comes later in the list.
    TargetClaims claims(sources);
    std::vector<OutputPlan> plans;
    plans.reserve(files.size());
    for (const TextureInput& file : files) {
        const Plan plan = plan_texture(file, options, claims, Estimates::kNotWanted);
        // Target is the result's own name and writes is the path really written; under "rename"
        // the two can differ. Fields that do not apply to the plan's kind stay unset.
        OutputPlan out{file.path, {}, plan.exists, plan.up_to_date, {}, {}};
        if (!plan.own_target.empty()) out.target = shown(plan.own_target);
        if (plan.kind == Plan::Kind::kEncode) out.writes = shown(plan.target);
        if (plan.kind == Plan::Kind::kFail) out.problem = plan.reason;
        plans.push_back(std::move(out));
    }
    return plans;
}

}  // namespace texmint::convert
