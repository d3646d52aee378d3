// The conversion options of the command line (convert_command.cpp), shared by `convert` and
// `budget`: the same words give the same TextureInput settings and ConvertOptions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "records/records.h"
#include "subcommands.h"

namespace texmint::cli {

struct ConvertCommand {
    ConvertOptions options{OutputMode::kDdsFolder, ExistingMode::kRename, {}};
    TextureInput settings{{}, "unclassified", {}, Resolution::kOriginal, 0, 0, Compression::kAuto};
    std::optional<bool> alpha;  // nothing: "auto", each texture's own transparency
    bool json = false;
    bool check = false;  // budget: exit 3 when a folder is over the limit
    unsigned jobs = 0;
    std::vector<std::string> paths;
};

// An option without a value, as one subcommand takes it.
struct FlagOption {
    std::string name;
    std::string description;
    void (*apply)(ConvertCommand& command);
};

// The flags of `convert`: --keep-folders, --skip-up-to-date, --json.
const std::vector<FlagOption>& convert_flags();

// The help lines of the options with values, then of `flags`.
std::vector<OptionHelp> option_help(const std::vector<FlagOption>& flags);

// Reads the words after `subcommand` (which the messages name), which takes the value options
// and `flags`. Options and paths in any order; "--" ends the options; values follow their
// option as the next word or after "=".
Result<ConvertCommand> parse_convert_command(std::string_view subcommand,
                                             const Arguments& arguments,
                                             const std::vector<FlagOption>& flags);

// Says on standard error that `asked` (a mode other than auto and plain) is not applied when the
// engine beside the program is another texconv, which makes plain mipmaps only.
void warn_unapplied_mips(MipMode asked);

// One TextureInput per texture found, with the command's settings. With --alpha auto the
// verdict is left unknown, so that the conversion decides it from the file itself (pixels
// where the header cannot tell), as the window does.
std::vector<TextureInput> textures_for(const ConvertCommand& command,
                                       const std::vector<ScannedTexture>& found);

}  // namespace texmint::cli
