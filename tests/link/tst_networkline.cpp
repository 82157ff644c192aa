// placeholder
#include <QtTest>
class TestNetworkLine : public QObject { Q_OBJECT };
QTEST_GUILESS_MAIN(TestNetworkLine)
#include "tst_networkline.moc"
