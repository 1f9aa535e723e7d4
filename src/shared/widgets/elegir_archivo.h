#pragma once
// Picking a file to read, or where to save one: the toolkit's own dialogs (not the
// system's, so they behave the same everywhere); a file read comes with its bytes.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QStandardPaths>
#include <QString>

#include <optional>
#include <vector>

class QDialog;
class QWidget;

namespace qx {

struct ArchivoElegido {
    QString nombre;  // the file name, without folders
    QByteArray bytes;
    qint64 tamano = 0;  // the file's size on disk
};

// Where a file dialog starts: the user's `preferida` folder, or else the downloads, the
// documents or the home folder, the first of them that exists (never the working folder).
QString carpetaDelUsuario(QStandardPaths::StandardLocation preferida);

// The dialog's object name (tests find it by it).
inline constexpr const char *kNombreDialogoAbrir = "dialogoAbrirArchivo";

// Asks for one existing file matching `filtro` ("Imágenes (*.png *.jpg)"). None when
// cancelled. A file larger than `maxBytes`, or that cannot be read, gives its name
// with no bytes, so the caller can say why it was not taken.
QCoro::Task<std::optional<ArchivoElegido>> elegirArchivo(QWidget *padre, QString titulo,
                                                         QString filtro, qint64 maxBytes);

// The same dialog for several files at once, in the order picked; empty when cancelled.
QCoro::Task<std::vector<ArchivoElegido>> elegirArchivos(QWidget *padre, QString titulo,
                                                        QString filtro, qint64 maxBytes);

// What a save dialog writes: its filter ("PDF (*.pdf)"), the suffix a name without one
// takes, and the dialog's object name (tests find it by it).
struct TipoArchivoGuardado {
    QString filtro;
    QString sufijo;
    QString nombreDialogo;
};

// The toolkit's save dialog, without a nested loop: proposes `propuesto` (a bare name in
// the documents folder, or a whole path); the chosen path, none when cancelled.
QCoro::Task<std::optional<QString>> elegirRutaGuardado(QWidget *padre, QString titulo,
                                                       QString propuesto, TipoArchivoGuardado tipo);

// Qt's own file and print dialogs open at a size that cuts a long path short (the folder
// in «Ver en», the file's name field): `dialogo`, once shown, grows as far as its screen
// allows until each of `campos` (line edits and combo boxes) shows its whole text, and
// again whenever one's text changes.
void ensancharParaRutas(QDialog *dialogo, QList<QWidget *> campos);

}  // namespace qx
