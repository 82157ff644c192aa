import QtQuick 2.12
import QtQuick.Layouts 1.12

Flow {
    Layout.fillWidth: true
    spacing: 10
}
