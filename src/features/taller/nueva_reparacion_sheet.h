#pragma once
// The new repair sheet: the client (through the client picker), the device, the fault,
// an agreed budget, the shop's own reference and the initial state. Saving takes the
// next repair number and writes the row once (see ProcesoAltaTaller); when the client
// has a phone, a confirmation to send by the messaging service is offered before the
// sheet closes with the created repair.
//
// Also here, shared with the order sheet: the client field and the section captions.

#include "sesion/contexto_app.h"
#include "shared/models/cliente.h"
#include "shared/models/taller.h"
#include "shared/procesos/proceso_alta_taller.h"
#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/iconos.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace qx {

// Opens the sheet over `sobre`'s window; completes with the created repair, or none when
// the sheet is closed without saving.
QCoro::Task<std::optional<Reparacion>>
mostrarNuevaReparacion(QWidget *sobre, ContextoApp &app,
                       std::optional<std::string> dependienteNombre = std::nullopt);

namespace taller {

// The caption in front of each section: a small icon and the text.
QWidget *seccionLabel(const QString &texto, Icono icono, QWidget *padre);

// The client field: "Buscar o crear cliente…" without a client; the avatar, name, phone
// and "Cambiar" with one. Opens the client picker.
class ClienteSelector : public QWidget {
    Q_OBJECT
public:
    ClienteSelector(ContextoApp &app, const QColor &acento, QWidget *padre);
    const std::optional<Cliente> &cliente() const { return cliente_; }
    void fijarCliente(std::optional<Cliente> c);
    // Opens the picker (what a click does).
    void elegir();

Q_SIGNALS:
    void cambiado();

protected:
    void mousePressEvent(QMouseEvent *e) override;

private:
    QCoro::Task<void> abrirSelector();
    void pintar();

    ContextoApp &app_;
    QColor acento_;
    std::optional<Cliente> cliente_;
    QVBoxLayout *caja_ = nullptr;
};

// The item role that marks the initial state whose entry carries the "Envía link" badge.
inline constexpr int kRolInsigniaEnviaLink = Qt::UserRole + 1;
// Draws that badge, small and orange, at the end of the entry in the open list.
class DelegadoEstadoInicial : public QStyledItemDelegate {
public:
    explicit DelegadoEstadoInicial(QObject *padre);
    void paint(QPainter *p, const QStyleOptionViewItem &opcion,
               const QModelIndex &indice) const override;
    QSize sizeHint(const QStyleOptionViewItem &opcion, const QModelIndex &indice) const override;
};

// Opens a creation sheet (deleted when it closes); completes with what `resultado` reads
// from it once accepted, or none when it is closed without saving.
template <class Hoja, class Resultado>
QCoro::Task<std::optional<Resultado>>
abrirSheetTaller(Hoja *nueva, const std::optional<Resultado> &(Hoja::*resultado)() const) {
    QPointer<Hoja> hoja = nueva;
    hoja->setAttribute(Qt::WA_DeleteOnClose);
    auto leido = std::make_shared<std::optional<Resultado>>();
    QObject::connect(hoja, &QDialog::accepted, hoja, [hoja, leido, resultado] {
        if (hoja) *leido = (hoja.data()->*resultado)();
    });
    hoja->abrir();
    co_await esperarCierre(QPointer<QDialog>(hoja.data()));
    co_return *leido;
}

// Lays out a creation sheet: its grab handle, `cabecera`, a divider and `formulario` in a
// scroll area. The sheet takes the size of its content, which the scroll area sets from
// the window over which it opens (`padre`'s): `fraccionAlto` of its height less the
// header, and no less than `altoMinimo`.
void montarSheetTaller(DialogRedondeado *hoja, QWidget *padre, QWidget *cabecera,
                       QWidget *formulario, int altoMinimo, double fraccionAlto);

// The red notice bar at the foot of a sheet ("Error al guardar: …").
QLabel *avisoRojoSheet(QWidget *padre);
// The header of a creation sheet: icon, title, the number line, the employee, close.
QWidget *cabeceraSheetTaller(QDialog *hoja, Icono icono, const QColor &acento,
                             const QString &titulo, const std::optional<std::string> &dependiente);
QLineEdit *campoSheetTaller(const QString &pista, QWidget *padre, const QString &nombre);
QPlainTextEdit *areaSheetTaller(const QString &pista, int lineas, QWidget *padre,
                                const QString &nombre);
// The budget field, its prefix and the line under it, added to `caja`.
QLineEdit *campoPresupuestoTaller(QWidget *padre, QVBoxLayout *caja);
void escanerInactivo(QLineEdit *e);
// The budget typed: none when blank or unreadable (then `error` says why).
std::optional<double> leerPresupuestoTaller(const QString &texto, QString *error);
std::optional<std::string> textoOpcionalTaller(const QString &t);
// The shop's own reference field, with a tag in front.
QLineEdit *campoIdTiendaTaller(QWidget *padre);
// The "Cliente *" caption and the client field in `acento`, added to `caja`.
ClienteSelector *seccionClienteTaller(ContextoApp &app, const QColor &acento, QWidget *padre,
                                      QVBoxLayout *caja);
// The save button at the foot of a creation sheet, filled in `acento`.
QPushButton *botonGuardarSheet(const QString &texto, const QColor &acento, QWidget *padre);
// The save button enabled only for a valid sheet not being saved; "Guardando…" while saving.
void pintarBotonGuardar(QPushButton *b, bool valido, bool guardando, const QString &texto);

// The chosen client's id, name and phone copied into a draft.
template <class Borrador> void ponerClienteBorrador(Borrador &b, const Cliente &c) {
    b.clienteId = c.id;
    b.clienteNombre = c.nombreMostrar();
    b.clienteTelefono = c.telefono;
}

// The confirmation before sending: the phone, the message as it will be sent, "Omitir"
// and "Enviar por WhatsApp". Completes when it closes.
QCoro::Task<void> mostrarDialogoWhatsApp(QWidget *padre, ContextoApp *app, QString telefono,
                                         QString mensaje);

// What the save of a creation sheet works on: the sheet, its error line, its "saving"
// flag and the repaint of its save button.
struct HojaAltaTaller {
    QDialog *hoja;
    QLabel *error;
    bool *guardando;
    std::function<void()> actualizarBoton;
};

// Before the write: shows `errorBorrador` (the draft could not be read) and says no, or
// marks the sheet as saving.
bool empezarAltaTaller(const HojaAltaTaller &h, const QString &errorBorrador);
// The write failed: the sheet can be saved again and says why.
void falloAltaTaller(const HojaAltaTaller &h, const QString &motivo);

// The save of a creation sheet: `escribir` writes the row; the created record goes to
// `guardado` and, when the client has a phone, the message `mensaje` makes for it is
// offered before the sheet closes. A failure stays on the open sheet; nothing is touched
// once the sheet is gone.
template <typename Registro>
QCoro::Task<void> guardarAltaTaller(HojaAltaTaller h, QString errorBorrador, ContextoApp *app,
                                    std::function<QCoro::Task<Registro>()> escribir,
                                    std::function<void(const Registro &)> guardado,
                                    std::function<QString(const Registro &)> mensaje) {
    QPointer<QDialog> yo(h.hoja);
    if (!empezarAltaTaller(h, errorBorrador)) co_return;
    Registro r;
    try {
        r = co_await escribir();
    } catch (const std::exception &e) {
        if (yo) falloAltaTaller(h, QString::fromUtf8(e.what()));
        co_return;
    }
    if (!yo) co_return;
    guardado(r);
    if (r.clienteTelefono && !r.clienteTelefono->empty())
        co_await mostrarDialogoWhatsApp(h.hoja, app, QString::fromStdString(*r.clienteTelefono),
                                        mensaje(r));
    if (yo) h.hoja->accept();
}

}  // namespace taller

class NuevaReparacionSheet : public DialogRedondeado {
    Q_OBJECT
public:
    NuevaReparacionSheet(QWidget *padre, ContextoApp &app,
                         std::optional<std::string> dependienteNombre);

    // The created repair, once saved.
    const std::optional<Reparacion> &creada() const { return creada_; }
    taller::ClienteSelector *selectorCliente() const { return cliente_; }
    QPushButton *botonGuardar() const { return guardar_; }
    void fijarTipo(const QString &tipo);
    bool valido() const;

private:
    QWidget *cabecera();
    QWidget *formulario();
    QWidget *filaDispositivo(QWidget *padre);
    void actualizarBoton();
    QCoro::Task<void> elegirTipo();
    QCoro::Task<void> guardar();
    // Something typed or chosen that closing the sheet would lose.
    bool hayCambios() const;
    QCoro::Task<bool> guardarAlSalir();
    BorradorReparacion borrador(double *presupuesto, bool *hayPresupuesto, QString *error) const;

    ContextoApp &app_;
    std::optional<std::string> dependiente_;
    std::shared_ptr<ProcesoAltaTaller> proceso_;
    taller::ClienteSelector *cliente_ = nullptr;
    QPushButton *tipo_ = nullptr;
    QString tipoElegido_;
    QLineEdit *marca_ = nullptr, *modelo_ = nullptr, *serie_ = nullptr;
    QPlainTextEdit *descripcion_ = nullptr;
    QLineEdit *presupuesto_ = nullptr, *idTienda_ = nullptr;
    QComboBox *estado_ = nullptr;
    QPushButton *guardar_ = nullptr;
    QLabel *error_ = nullptr;
    bool guardando_ = false;
    std::optional<Reparacion> creada_;
};

// The device type dialog: the types already used, "Nuevo" and "Otro"; completes with the
// chosen or typed type (trimmed), or none.
QCoro::Task<std::optional<QString>> elegirTipoDispositivo(QWidget *padre, ContextoApp *app);

}  // namespace qx
