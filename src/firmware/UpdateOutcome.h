#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

// How one update ended, as the update job reports it to whoever drives it
// (the window's module logic, the command line's port update): a code, the
// user's text of that code, and what the module runs now. The codes are
// the one table of them: the update procedure's codes 1 to 9 and what the
// line or the module did (10 to 16); the command line exits with them.
struct UpdateOutcome
{
    enum Code : int {
        success = 0,
        // 1 to 9: FirmwareUpdate::Error, the step of the run that failed.
        port_open_failed = 10,      // the port could not be opened
        port_failed = 11,           // the line failed while in use (hang-up)
        no_answer = 12,             // the module left a request unanswered
        model_mismatch = 13,        // the image is for another model
        refused = 14,               // the module refused a parameter command
        firmware_not_running = 15,  // after the reboot the module does not run the image
        stopped = 16,               // stopped on request (the command line exits 128 + signal)
        last_code = stopped,
    };

    // What the module runs when the job has ended. Every ending names one.
    enum class ModuleState {
        new_image,              // it answers with the image's version block
        earlier_application,    // nothing was changed
        boot_loader,            // it waits in its boot loader for an image
        installed_unconfirmed,  // end and reboot confirmed, then the line was lost
        unknown,                // the line was lost after boot-in
    };

    int code = success;
    QString text;  // the user's text of the code, or of the line's failure
    ModuleState state = ModuleState::earlier_application;

    // What the job learnt of the module on the way.
    QString identity;
    QByteArray module_model;  // told by the module, or remembered of it
    bool model_told = false;
    bool model_remembered = false;  // a boot loader's, from the service log
    QByteArray module_block;  // the module's version block before boot-in (empty: never answered)
    bool found_in_boot_loader = false;

    // The image written: its version block is the version it installs,
    // whether or not the run got that far.
    QByteArray image_block;
    QByteArray image_model;
    qint64 image_size = 0;
    quint16 check_value = 0;
    QByteArray sha256;

    bool succeeded() const { return code == success; }
    bool model_known() const { return model_told || model_remembered; }
    // Refused only because the module, in its boot loader, told no model and
    // none is remembered: written when the user says it is the image's.
    bool model_unknown_in_boot_loader() const
    {
        return code == model_mismatch && found_in_boot_loader && !model_known();
    }

    // "new_image", "earlier_application", "boot_loader",
    // "installed_unconfirmed", "unknown": the name in JSON and the service log.
    static QString state_name(ModuleState state);
    // The sentence that tells the user what the module runs and what to do.
    static QString state_text(ModuleState state);
    // Where to look when the module never answered at all (its port, its
    // cable, its power); empty for any other ending.
    QString advice() const;
    // The user's text of a code, the one text of it that the window, the
    // command line and the service log show; a code outside the table gets
    // a text that names it.
    static QString code_text(int code);
    // The text of a value that is no code of the table, or none where it came.
    static QString unknown_code_text(int code);
    // What a code means, in a few English words (empty outside the table).
    static QString code_meaning(int code);
};

Q_DECLARE_METATYPE(UpdateOutcome)
