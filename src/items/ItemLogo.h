/*
 * Loads a picture when its path is set and keeps it in m_picture, so a repaint after a resize
 * stretches the kept pixels without another load.
 */
#pragma once

#include "items/ItemBase.h"

#include <QPixmap>

// One picture stretched over the whole item.
class ItemLogo : public ItemBase
{
    Q_OBJECT
    Q_PROPERTY(QString src READ src WRITE set_src NOTIFY backgroundimgChanged)

public:
    explicit ItemLogo(QQuickItem *parent = nullptr);

    QString src() const { return m_src; }
    void set_src(const QString &path);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void backgroundimgChanged();

private:
    QString m_src;
    QPixmap m_picture;
};
