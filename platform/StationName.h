#pragma once
#include <QString>

class SettingsStore;

// The name this bench goes by on the plant's network: the settings section "Station", key `name`,
// or, when that is not set, the computer's name.
QString StationName(SettingsStore &store);
