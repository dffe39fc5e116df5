#pragma once
// PNG files of painted pages. A 32-bit image of at most 256 colours (pages of plots mostly
// are) is written with a colour table, its rows deflated in bands on a few threads; any other
// image goes through Qt's writer. Either way the file holds exactly the image's pixels.
#include <QImage>
#include <string>

namespace ae::cli {

// The PNG file of the image; empty when it cannot be encoded.
std::string EncodePng(const QImage& img);

}  // namespace ae::cli
