#pragma once

struct LogOptions;

// meterlog plot FILE OUT: loads FILE by the window's rules (a ".journal" as --recover reads it)
// and draws its rows into the picture OUT as the window's recording plot does; --stats prints
// the figures of the rows drawn. Returns the exit code, after saying what went wrong. Needs a
// QGuiApplication.
int plotTableFile(const LogOptions &options);
