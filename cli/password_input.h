// Where kv3 gets a password from: the terminal (no echo), a file, or an inherited descriptor. A password
// is never taken from the command line and never printed.
#pragma once
#include <string>

// Longest password line read from a file or descriptor; the key buffers use at most 24 characters.
enum { KV3_PASSWORD_LINE_MAX = 4096 };

// Reads the first line of the descriptor (without its line end: "\n" or "\r\n"). Reads byte by byte, so
// nothing past the first line is taken from a pipe. 0 on success, else 1 with a reason in error.
int read_password_fd(int fd, std::string& password, std::string& error);
// The first line of a file.
int read_password_file(const std::string& path, std::string& password, std::string& error);

// Asks on the controlling terminal (/dev/tty) with echo off; the terminal's settings are restored on
// every path, also when a signal ends the program while it waits. 0 on success, 1 when there is no
// terminal or reading failed (reason in error).
int prompt_password_tty(const char* prompt, std::string& password, std::string& error);

// A line for the user on the terminal (used for the mismatch message between two prompts).
void tell_tty(const std::string& line);

// The password as the password dialogs take it: converted to the ANSI character set the edit fields
// hold, cut to its first 24 characters. false (reason in error) when a character has no ANSI form.
bool password_to_key_text(const std::string& utf8, std::string& key_text, std::string& error);
