#pragma once

// Registers the painted items as the QML module QtQuick.Usr 1.0, their
// default family falling back to one the system has (FontFallback).
void register_usr_items();
