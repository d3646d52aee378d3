// The names one batch writes and the files it reads. A batch never writes over one of its own
// sources, and a file that one texture of the batch writes is not an "existing file" for a
// later texture: that one never replaces it (with "rename" it takes the next number).
// Shared by the batch's threads; every member may be called from any of them.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/path_parts.h"

namespace texmint::convert {

class TargetClaims {
  public:
    // `sources`: the path texts of the batch's textures (those that exist are remembered by
    // file identity).
    explicit TargetClaims(const std::vector<std::string>& sources);

    // True when `path` names a file that is one of the batch's sources.
    bool is_source(const std::string& path) const;

    // The texture of the batch that took `target`, if one did.
    std::optional<std::string> owner_of(const std::string& target) const;

    // Takes `target` for `owner` (a source's path text). When another texture of the batch took
    // it first, nothing is taken and that texture's path text is answered.
    std::optional<std::string> claim(const std::string& target, const std::string& owner);

    // The first of `target`, "{stem}_1.dds" … "{stem}_9999.dds", "{stem}_copy.dds" at which
    // nothing exists and that no texture of the batch took; taken for `owner`. Nothing when
    // every one of them is taken.
    std::optional<std::string> claim_free_name(const platform::PathParts& target,
                                               const std::string& owner);

  private:
    // A target by the folder it lies in (by identity once the folder exists) and its name
    // (without regard to letter case where the system compares names so).
    using Key = std::pair<std::string, std::string>;
    Key key_of(const std::string& target) const;
    bool free_at(const std::string& candidate) const;  // called with the lock held

    std::set<platform::FileIdentity> sources_;
    mutable std::mutex lock_;
    std::map<Key, std::string> claimed_;  // target → the source that writes it
};

}  // namespace texmint::convert
