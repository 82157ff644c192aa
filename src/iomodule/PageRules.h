#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

// The rules the pages share with the C++ side, offered to QML as the
// singleton PageRules of the module Orvane.Rules 1.0, so that a page checks
// and converts exactly as the application and the command line do.
class PageRules : public QObject
{
    Q_OBJECT

public:
    explicit PageRules(QObject *parent = nullptr);

    // Registers the singleton; call before loading a page.
    static void register_type();

    // The parameter page's check before a save (ParameterCommand::problem,
    // with empty numbers let through): the message, or "" when it may go.
    Q_INVOKABLE QString param_save_problem(const QVariantList &paramlist) const;
    // The same check as { "message": text, "index": parameter at fault }:
    // the page outlines that field; index -1 when none is to blame.
    Q_INVOKABLE QVariantMap param_save_refusal(const QVariantList &paramlist) const;

    // The local path of a file dialog's URL: "file:///C:/x.bin" keeps its
    // drive ("C:/x.bin"), "file:///home/u/x.bin" stays absolute; percent
    // escapes are decoded unless one is malformed. Anything that is not a
    // local file URL (a network path, a plain path) is returned unchanged.
    Q_INVOKABLE static QString local_path(const QString &url);
};
