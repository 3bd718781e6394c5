// What the "Hilfe" buttons show: a short German explanation of the dialog at hand.
#include "ui/qt/QtUi.h"

namespace kvqt {

// Picks the text by topic alone; the caller decides how to show it. The texts name buttons and
// fields by their visible labels, so renaming a control in one of the windows means changing its
// help here as well.
QString helpText(ui::HelpTopic topic) {
    // There is no default branch, which lets compilers that check enum switches point out a topic
    // added without a text.
    switch (topic) {
        case ui::HelpTopic::Main:
            // The adjacent pieces join into one string, so each piece needs its own trailing space
            // where a word ends. Blank lines between paragraphs come from \n\n, not from the
            // layout of the source.
            return QStringLiteral(
                "Kolvari konvertiert eine INTERLIS-1-Transferdatei (.itf) in eine "
                "OpenGIS-Datenbank (SQLite).\n\n"
                "Wählen Sie mit „...“ die Transferdatei. Kolvari zeigt ihre Beschreibung und "
                "schlägt als OpenGIS-Datei die Transferdatei mit der Endung .sqlite vor. Sie "
                "können den Namen ändern oder mit „...“ eine andere Datei wählen. Eine Datei mit "
                "der Endung .gpkg wird ein GeoPackage, das dazu Kartenebenen enthält, wie sie "
                "QGIS zeichnet.\n\n"
                "Unter „Optionen...“ legen Sie fest, ob das INTERLIS-Datenmodell (.ili) "
                "automatisch bestimmt oder von Ihnen gewählt wird.\n\n"
                "„OK“ startet die Konvertierung; das Fenster bleibt für weitere Läufe offen. "
                "Meldungen stehen im Protokoll (.log) neben der Transferdatei. „Abbrechen“ "
                "beendet das Programm.");
        case ui::HelpTopic::Options:
            return QStringLiteral(
                "„Datei automatisch bestimmen“: Kolvari nimmt das Datenmodell, das die "
                "Transferdatei in ihrem Kopf nennt, aus dem Ordner der Transferdatei, oder das "
                "Modell, das die Transferdatei selbst enthält.\n\n"
                "„Datei auswählen“: Kolvari liest das Datenmodell aus der gewählten .ili-Datei. "
                "Bleibt das Feld leer, wird das Modell automatisch bestimmt.\n\n"
                "Das Fenster beginnt immer mit „Datei automatisch bestimmen“: „OK“ stellt die "
                "automatische Bestimmung wieder ein, „Abbrechen“ behält die gewählte Datei.");
        case ui::HelpTopic::EditLine:
            // The four answers described here match the end codes in EditLineWindow: corrected,
            // skip, skip always and abort. "Abbrechen" stops the conversion here, while in the
            // main window it closes the program.
            return QStringLiteral(
                "Diese Zeile der Transferdatei passt nicht an ihre Stelle; oben steht der "
                "Grund.\n\n"
                "„OK“ liest die Zeile so, wie sie im Feld „Zeile“ steht; Sie können sie dort "
                "korrigieren.\n"
                "„Überspringen“ lässt diese Zeile aus.\n"
                "„Immer überspringen“ lässt diese und alle weiteren falschen Zeilen ohne "
                "Rückfrage aus.\n"
                "„Abbrechen“ beendet die Konvertierung; die bis dahin geschriebenen Daten "
                "bleiben in der Datenbank.\n\n"
                "Ausgelassene Zeilen stehen im Protokoll.");
        case ui::HelpTopic::About:
            return QStringLiteral(
                "Version und Copyright dieses Programms. Kolvari konvertiert "
                "INTERLIS-1-Transferdateien mit ihrem Datenmodell in SQLite-Datenbanken nach "
                "dem normalisierten Geometrieschema von OpenGIS.");
    }
    // Reached only for a value outside the listed topics; the result is then an empty string.
    return {};
}

}  // namespace kvqt
