// The main window's first size on the screen it opens on: the sizes of its settings (1440 × 900
// inside, at least 1000 × 700) wherever they fit, and never larger than the monitor's work area
// (the screen less its panels and task bar) with the window's frame around it.
#pragma once

namespace texmint::app {

struct Extent {
    int width = 0;
    int height = 0;
    friend bool operator==(const Extent&, const Extent&) = default;
};

struct FirstSize {
    Extent inner;  // the window's first inner size
    Extent least;  // the smallest inner size the user may make it
    friend bool operator==(const FirstSize&, const FirstSize&) = default;
};

// All in one unit (logical pixels in GTK, physical ones in Win32): `wanted` and `least` the
// settings' inner sizes, `area` the work area, `frame` what the frame adds to the inner size
// (title bar and borders; nothing when the window system draws none). Each side of both sizes
// is cut down to the area less the frame, and stays at least 1.
FirstSize first_size(Extent wanted, Extent least, Extent area, Extent frame);

}  // namespace texmint::app
