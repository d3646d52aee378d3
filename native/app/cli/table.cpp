/*
 * Measures, wraps, shortens, aligns and sorts text for the terminal. Widths are counted in UTF-8
 * characters, and cuts fall between characters, never inside one. print_table first settles the
 * column widths, then sends each cell through shortened_in_middle and padded. path_less and
 * path_order build on the same sort_key, so they agree on the order of paths.
 */
#include "table.h"

#include <algorithm>

#include "platform/terminal.h"
#include "platform/text.h"

namespace texmint::cli {

namespace {

constexpr std::size_t kGap = 2;
constexpr std::size_t kNarrowest = 16;  // a column that gives way keeps at least this
constexpr std::string_view kEllipsis = "...";

// UTF-8 continuation bytes have the top bits 10. In "é" (C3 A9) only A9 matches, so the letter
// counts as one character.
bool continues(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The byte offset after the first `columns` characters of `text`.
std::size_t bytes_of_first(std::string_view text, std::size_t columns) {
    std::size_t at = 0;
    // Stops on the first byte of the character after the wanted ones: for "aéb" and 2 columns the
    // result is 3. A shorter text gives its full size.
    for (std::size_t seen = 0; at < text.size(); ++at) {
        if (continues(text[at])) continue;
        if (seen++ == columns) break;
    }
    return at;
}

std::string padded(std::string_view text, std::size_t columns, Column::Align align) {
    const std::size_t used = text_columns(text);
    const std::string fill(columns > used ? columns - used : 0, ' ');
    return align == Column::Align::kRight ? fill + std::string(text) : std::string(text) + fill;
}

// The key a path sorts by: separators lowest, letters without case.
std::string sort_key(std::string_view path) {
    std::string key = platform::ascii_lower(path);
    for (char& c : key) {
        // Lower than any printable character, so "a/z" sorts before "a-b" and a folder's contents
        // stay together.
        if (platform::is_separator(c)) c = '\x01';
    }
    return key;
}

}  // namespace

std::size_t text_columns(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char byte) { return !continues(byte); }));
}

std::string shortened_in_middle(std::string_view text, std::size_t columns) {
    const std::size_t length = text_columns(text);
    if (length <= columns) return std::string(text);
    // No room for text around the dots: 2 columns give "..". This also keeps the subtraction below
    // from wrapping round.
    if (columns <= kEllipsis.size()) return std::string(kEllipsis.substr(0, columns));
    const std::size_t kept = columns - kEllipsis.size();
    // The end tells names apart ("..._a_uni.png", "...stream/hud"): it keeps the larger part.
    const std::size_t head = kept * 2 / 5;
    // For 16 columns, 13 are kept: 5 at the head and 8 at the tail, with the 3 dots between.
    const std::size_t tail = kept - head;
    return std::string(text.substr(0, bytes_of_first(text, head))) + std::string(kEllipsis) +
           std::string(text.substr(bytes_of_first(text, length - tail)));
}

// Breaks at spaces only, and runs of spaces become one. A word longer than `columns` gets a line
// of its own, uncut.
std::vector<std::string> wrapped(std::string_view text, std::size_t columns) {
    std::vector<std::string> lines;
    std::string line;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        text = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
        if (word.empty()) continue;
        if (!line.empty() && text_columns(line) + 1 + text_columns(word) > columns) {
            lines.push_back(std::move(line));
            // A moved-from string has no specified content, so it is emptied before reuse.
            line.clear();
        }
        line += (line.empty() ? "" : " ") + std::string(word);
    }
    // An empty text still gives one empty line, which print_options relies on.
    if (!line.empty() || lines.empty()) lines.push_back(std::move(line));
    return lines;
}

void print_table(std::ostream& out, const std::vector<Column>& columns,
                 const std::vector<Row>& rows, std::size_t width) {
    std::vector<std::size_t> widths;
    for (const Column& column : columns) widths.push_back(text_columns(column.heading));
    for (const Row& row : rows) {
        for (std::size_t i = 0; i < row.size() && i < widths.size(); ++i) {
            widths[i] = std::max(widths[i], text_columns(row[i]));
        }
    }
    std::size_t total = 0;
    for (std::size_t w : widths) total += w;
    total += kGap * (widths.empty() ? 0 : widths.size() - 1);
    // Columns give way from left to right until the table fits. If their least widths are reached
    // first, the rows stay wider than `width`.
    for (std::size_t i = 0; i < columns.size() && total > width; ++i) {
        if (!columns[i].gives_way) continue;
        const std::size_t least = std::max(kNarrowest, text_columns(columns[i].heading));
        // The inner min keeps the subtraction from going below zero. With a column of 30, a total
        // of 100 and a width of 60, the excess of 40 is capped at 30 and the column stops at 16;
        // the total becomes 86.
        const std::size_t narrower =
            std::max(least, widths[i] - std::min(widths[i], total - width));
        if (narrower < widths[i]) total -= widths[i] - narrower, widths[i] = narrower;
    }
    auto line = [&](const Row& cells) {
        std::string text;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            // A row shorter than the headings gets empty cells; cells beyond the last column are
            // dropped.
            const std::string cell =
                shortened_in_middle(i < cells.size() ? cells[i] : std::string(), widths[i]);
            const bool last = i + 1 == columns.size();
            // A last column aligned left is not padded, so lines do not end in fill spaces.
            text += last && columns[i].align == Column::Align::kLeft
                        ? cell
                        : padded(cell, widths[i], columns[i].align);
            if (!last) text += std::string(kGap, ' ');
        }
        out << text << '\n';
    };
    Row headings;
    for (const Column& column : columns) headings.push_back(column.heading);
    line(headings);
    for (const Row& row : rows) line(row);
}

std::size_t output_width() {
    return platform::terminal_columns(platform::Stream::kOutput).value_or(80);
}

bool path_less(std::string_view a, std::string_view b) {
    const std::string ka = sort_key(a), kb = sort_key(b);
    if (ka != kb) return ka < kb;
    // Paths that differ only in case or kind of separator have equal keys; comparing the bytes
    // gives them a fixed order, "A.dds" before "a.dds".
    return a < b;
}

// Gives indices, not paths: for "b", "A" the result is 1, 0. Each key is made once, not at every
// comparison, and identical paths keep their input order.
std::vector<std::size_t> path_order(std::size_t count,
                                    const std::function<std::string_view(std::size_t)>& path_of) {
    std::vector<std::string> keys;
    keys.reserve(count);
    for (std::size_t i = 0; i < count; ++i) keys.push_back(sort_key(path_of(i)));
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (keys[a] != keys[b]) return keys[a] < keys[b];
        return path_of(a) < path_of(b);
    });
    return order;
}

}  // namespace texmint::cli
