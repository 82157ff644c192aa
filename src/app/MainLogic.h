#pragma once

#include "app/SerialComDiscovery.h"
#include "link/VxLiftInfo.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

// Native side of the page flow. Wires the welcome page and the main menu to
// the device link: creates a link when the user connects, releases it on a
// disconnect or a failure, and brings the user back to the welcome page with
// the port's error when the port fails. Also fills the product slide show and
// creates the port discovery on the port picker.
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

    SerialComDiscovery *discovery() const { return m_discovery; }
    VxLiftInfo *link() const { return m_link; }

public Q_SLOTS:
    void on_connect_to_dev(QString com);
    void on_connect_error();
    void on_com_hardware_error(QString er);
    void on_link_failed();
    void on_com_name_change(QString name);

private:
    template<typename T = QObject>
    T *find(const char *object_name) const;
    void fill_product_images();
    void connect_pages();
    void release_link();
    void show_welcome_page();

    QPointer<SerialComDiscovery> m_discovery;
    QPointer<VxLiftInfo> m_link;
};
