#pragma once

// Registers the painted items as the QML module QtQuick.Usr 1.0.
void register_usr_items();
