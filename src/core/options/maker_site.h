#pragma once

#include <QString>

namespace pellucor {

// The host of the maker's website ("www.kestrix.example" unless the build or the
// PELLUCOR_MAKER_HOST environment variable names another): the built-in start address and
// ignore mask, online help, and the feedback and update services live there.
QString MakerHost();

// "https://" + MakerHost() + "/"
QString MakerHomeUrl();

} // namespace pellucor
