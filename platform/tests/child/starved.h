// Modes of the test child that run a part of the platform while the process can open no more
// descriptors, as when a program has run out of them.
#pragma once
#include <string>

// "session": the session endpoint started with one and with two descriptors left, then with
// enough; "timer": a timer set with none left, then two in turn; "queue": the message queue first
// used with none left, then a quit posted to it. Prints what it saw, a line each.
int RunStarved(const std::string& part);
