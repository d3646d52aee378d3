// Tables for the terminal: columns as wide as their widest text, together no wider than the
// terminal (one column gives way, its long texts shortened in the middle so that both ends
// stay readable: "/home/me/mods/car/str...ream/body_diff.png"), rows in path order.
#pragma once

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace texmint::cli {

struct Column {
    std::string heading;
    enum class Align { kLeft, kRight } align = Align::kLeft;
    bool gives_way = false;  // the one column that narrows to fit the width
};

using Row = std::vector<std::string>;

// Columns are two spaces apart; the last is not padded.
void print_table(std::ostream& out, const std::vector<Column>& columns,
                 const std::vector<Row>& rows, std::size_t width);

// The width tables and help are laid out to: the terminal's where the output is one,
// 80 columns otherwise.
std::size_t output_width();

// How many columns `text` takes (UTF-8: one per character).
std::size_t text_columns(std::string_view text);

// `text` itself when it fits `columns`, else its start and end with "..." between them.
std::string shortened_in_middle(std::string_view text, std::size_t columns);

// `text` broken at spaces into lines of at most `columns` (a longer word stands alone).
std::vector<std::string> wrapped(std::string_view text, std::size_t columns);

// The order rows are listed in: folder by folder (a separator sorts before every other
// character), then by name without regard to ASCII letter case.
bool path_less(std::string_view a, std::string_view b);

// The positions 0 … count-1 in that order of `path_of(position)` (each path's key made once).
std::vector<std::size_t> path_order(std::size_t count,
                                    const std::function<std::string_view(std::size_t)>& path_of);

}  // namespace texmint::cli
