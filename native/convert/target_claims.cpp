#include "convert/target_claims.h"

#include "convert/placement.h"
#include "platform/text.h"

namespace texmint::convert {

namespace {

constexpr int kMaxNumberedCopy = 9999;

std::string identity_text(const platform::FileIdentity& identity) {
    return std::to_string(identity.device) + ":" + std::to_string(identity.index);
}

}  // namespace

TargetClaims::TargetClaims(const std::vector<std::string>& sources) {
    for (const std::string& source : sources) {
        if (auto facts = platform::file_facts(platform::path_from_text(source))) {
            sources_.insert(facts->identity);
        }
    }
}

bool TargetClaims::is_source(const std::string& path) const {
    const auto facts = platform::file_facts(platform::path_from_text(path));
    return facts && !facts->is_folder && sources_.contains(facts->identity);
}

TargetClaims::Key TargetClaims::key_of(const std::string& target) const {
    const platform::PathParts parts(target);
    const std::string folder = parts.parent_or_dot();
    const auto facts = platform::file_facts(platform::path_from_text(folder));
    std::string name(parts.file_name().value_or(""));
    if (parts.style() == platform::PathStyle::kWindows) name = platform::ascii_lower(name);
    return {facts ? identity_text(facts->identity) : "text:" + folder, std::move(name)};
}

std::optional<std::string> TargetClaims::owner_of(const std::string& target) const {
    const Key key = key_of(target);
    std::lock_guard<std::mutex> guard(lock_);
    const auto found = claimed_.find(key);
    if (found == claimed_.end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> TargetClaims::claim(const std::string& target,
                                               const std::string& owner) {
    const Key key = key_of(target);
    std::lock_guard<std::mutex> guard(lock_);
    auto [at, inserted] = claimed_.emplace(key, owner);
    if (inserted) return std::nullopt;
    return at->second;
}

bool TargetClaims::free_at(const std::string& candidate) const {
    return !exists_at(platform::path_from_text(candidate)) && !claimed_.contains(key_of(candidate));
}

std::optional<std::string> TargetClaims::claim_free_name(const platform::PathParts& target,
                                                         const std::string& owner) {
    std::lock_guard<std::mutex> guard(lock_);
    auto take = [&](const std::string& candidate) -> std::optional<std::string> {
        if (!free_at(candidate)) return std::nullopt;
        claimed_.emplace(key_of(candidate), owner);
        return candidate;
    };
    if (auto taken = take(target.text())) return taken;
    const platform::PathParts folder(target.parent_or_dot(), target.style());
    const std::string stem = target.stem();
    for (int n = 1; n <= kMaxNumberedCopy; ++n) {
        if (auto taken = take(folder.joined(stem + "_" + std::to_string(n) + ".dds"))) return taken;
    }
    return take(folder.joined(stem + "_copy.dds"));
}

}  // namespace texmint::convert
