// What a port setting (item 4 of TARNWELL.DEF, or a LineSpec's port name)
// names: standard input and output, or a COM port. Pure: the line plan, the
// line channel and the checker all ask these.
#pragma once

#include <string>
#include <string_view>

namespace tarnwell {

// The name of the line a port setting gives: the text before a colon, blanks
// around it dropped, in upper case ("COM1: 2400,N,8,1" is COM1).
std::string lineNameOf(std::string_view setting);

// True when the port setting names standard input and output, ignoring case
// and blanks around it.
bool namesStandardIo(std::string_view setting);

// The COM port number of a serial port name (COM1 to COM99, blanks around it
// and case ignored), or 0 when it names none (COM0, STDIO, anything else).
int serialPortOf(std::string_view portName);

}  // namespace tarnwell
