#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vn::documents
{
// A built-in document written as readable text. Lines (blank lines and lines starting with '#'
// are ignored; a '#' after a number starts a comment):
//
//   @program = <program name>
//   @macro <m> = <macro name>                         m = 1..4
//   @target <m>.<s> = <host parameter name>           s = 1..8, the slot that uses Factor s
//   @points <wave> = <x> <y> <type>; <x> <y> <type>; ...
//   <host parameter name> = <value>
//
// <wave> is "Wave1" to "Wave10" or an envelope shape ("VolEG Attack", "EG1 Decay", "EG Loop", ...);
// its points are listed in order from point 1, x a step 0..8191, y 0..1, type a step 0..3 (0 off);
// unlisted points are off. The first point of an envelope shape must be "0 <y> 3".
// A stepped parameter's value is its step index (0..steps - 1), stored as step / steps with
// the top step as 1.0; a continuous one is a number from 0 to 1. Every parameter of the
// processor section (indices 0-452) except the placeholders must be given exactly once.
struct Source
{
    std::vector<std::uint8_t> record; // the version-12 program record (11,180 bytes)
    std::vector<std::string> errors;
};

Source parseSource (const std::string& text);

// The document (document version + program record) of a version from 9 to 12 whose conversion
// to version 12 gives exactly record. Empty with a message in error when the record cannot be
// written in that version.
std::vector<std::uint8_t> writeDocument (const std::vector<std::uint8_t>& record, int version, std::string& error);
} // namespace vn::documents
