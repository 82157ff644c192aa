#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing OrvaneTools need.
# Only missing packages are installed; running it again does nothing. Non-interactive.
set -euo pipefail

packages=(
    # build
    cmake g++ make pkg-config
    # Qt 5.15: Core, Gui, Network, Qml, Quick, SerialPort, QuickTest (Quick Controls 2 is
    # only imported by the documents at run time, below)
    qtbase5-dev qtbase5-dev-tools qtdeclarative5-dev libqt5serialport5-dev
    # QML modules the documents import at run time
    qml-module-qtquick2 qml-module-qtquick-window2 qml-module-qtquick-controls2
    qml-module-qtquick-templates2 qml-module-qtquick-layouts qml-module-qtquick-dialogs
    qml-module-qtquick-controls qml-module-qtquick-privatewidgets qml-module-qt-labs-folderlistmodel
    qml-module-qt-labs-settings qml-module-qtqml qml-module-qtqml-models2 qml-module-qttest
    # serial ports arriving and leaving
    libudev-dev
    # a CJK font for the Chinese user texts; Qt's own catalogues (file dialog)
    fonts-wqy-microhei qttranslations5-l10n
    # running the real program without a display, clicking it and taking screenshots
    xvfb xauth xdotool x11-utils imagemagick
    # sanitizers and fuzzing
    clang libclang-rt-14-dev
    # redrawing the gallery's sample pictures (scripts/make-gallery-art.sh)
    librsvg2-bin
    # drawing docs/architecture.svg (scripts/make-architecture.sh)
    graphviz
    # serial device servers on loopback for the network line tests: RFC 2217 and raw TCP
    ser2net socat
    # translations: lupdate, lrelease and the CMake package Qt5LinguistTools
    qttools5-dev qttools5-dev-tools
    # manual pages, the Debian package and its checks, desktop entry and AppStream checks
    help2man dpkg-dev fakeroot lintian file desktop-file-utils appstream man-db bash-completion
    # the checks of the translations and of the documents' commands (a copy of the tree by git)
    python3 git
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    sudo=sudo
else
    sudo=
fi
echo "setup-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
