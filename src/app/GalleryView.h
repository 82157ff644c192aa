#pragma once

#include <QString>

class QGuiApplication;
class QQuickView;

// The item gallery: a page that shows every display item with sample
// pictures and a few controls, with an edit-mode switch to try moving,
// resizing and deleting. The item types must be registered beforehand.

// Folder of the sample pictures: resource/gallery beside the program.
QString gallery_art_dir();

// Loads "qrc:/Gallery.qml" into `view`; the pictures come from `art_dir`.
void load_gallery(QQuickView &view, const QString &art_dir);

// Shows the gallery in its own window and runs the event loop.
int run_gallery(QGuiApplication &app);
