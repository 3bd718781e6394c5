// kolvari-grab FILE.png [X Y WIDTH HEIGHT]: saves what the X screen shows (all of it, or the
// given part), window manager frames included; the real-input test's camera.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc != 2 && argc != 6) {
        std::fprintf(stderr, "Aufruf: kolvari-grab DATEI.png [X Y BREITE HOEHE]\n");
        return 64;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fprintf(stderr, "kein Bildschirm\n");
        return 2;
    }
    QPixmap picture = argc == 6 ? screen->grabWindow(0, std::atoi(argv[2]), std::atoi(argv[3]),
                                                     std::atoi(argv[4]), std::atoi(argv[5]))
                                : screen->grabWindow(0);
    if (picture.isNull() || !picture.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "kann <%s> nicht schreiben\n", argv[1]);
        return 2;
    }
    return 0;
}
