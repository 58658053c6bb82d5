// The longest text the tool keeps. Every text it stores or hands on (a topology file's value,
// the remembered topology file, the paths and names of an OTP dump) goes through a buffer of
// 260 UTF-16 units: 259 characters and the terminator.
#pragma once

inline constexpr int kTextLimit = 259;
