#pragma once

#include "app/SerialComDiscovery.h"
#include "link/VxLiftInfo.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QString>
#include <QStringList>

// Native side of the page flow. Wires the welcome page and the main menu to
// the device link: creates a link when the user connects, releases it on a
// disconnect or a failure, and brings the user back to the welcome page with
// the port's error and what the module now runs when the port fails. Asks
// before the window closes during an update and, once the user confirms (or
// a signal asks for the close), stops the update, shows its ending for a
// moment and then closes. Also fills the product slide show and creates the
// port discovery on the port picker.
class MainLogic : public QObject
{
    Q_OBJECT

public:
    explicit MainLogic(QObject *parent);
    // `extra_ports`: device paths offered in the port picker besides those the
    // system lists (see SerialComDiscovery).
    MainLogic(const QStringList &extra_ports, QObject *parent);
    ~MainLogic() override;

    // Absolute paths of the *.jpg, *.jpeg and *.png entries of `dir`
    // (any case), ordered by name ignoring case.
    static QStringList product_images(const QString &dir);
    static QString product_image_dir();
    // How long a confirmed close waits for the stopped update to report its
    // outcome: the request under way gets its answer time, with room to spare.
    static constexpr int close_wait_ms = 10000;
    // How long the ending of an update stopped for a close stays on the
    // page before the window goes (a key or a click goes at once); tests
    // shorten it.
    static constexpr int default_ending_shown_ms = 2000;
    static void set_ending_shown_ms(int ms);
    static int ending_shown_ms();

    SerialComDiscovery *discovery() const { return m_discovery; }
    VxLiftInfo *link() const { return m_link; }

public Q_SLOTS:
    void on_connect_to_dev(QString com);
    void on_connect_error();
    void on_com_hardware_error(QString er);
    void on_link_failed();
    void on_com_name_change(QString name);
    void on_close_confirmed();
    void on_close_refused();
    // SIGTERM, SIGINT or SIGHUP: a close. During an update the update is
    // stopped as after a confirmed close; a second SIGINT then closes at once.
    void on_close_signal(int number);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch_window_close();
    bool close_needs_confirmation() const;
    void close_window();
    void stop_update_for_close();
    void show_ending();
    void on_update_ended();
    void close_question();
    bool ends_the_ending(const QEvent *event) const;
    void show_module_state(const QString &text);
    template<typename T = QObject>
    T *find(const char *object_name) const;
    void fill_product_images();
    void connect_pages();
    void release_link();
    void show_welcome_page();

    QPointer<SerialComDiscovery> m_discovery;
    QPointer<VxLiftInfo> m_link;
    QPointer<QWindow> m_window;
    bool m_close_confirmed = false;
    // A close waits for the stopped update's outcome.
    bool m_stopping_for_close = false;
    // The stopped update's ending is on the page; the window goes next.
    bool m_ending_shown = false;
    // Bounds the wait for a stopped update's outcome before the window closes.
    QTimer m_close_deadline;
    QTimer m_ending_timer;
};
