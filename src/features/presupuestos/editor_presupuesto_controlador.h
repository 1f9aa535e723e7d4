#pragma once
// The state and actions of the chaptered budget editor, without widgets: loading (and
// settling an invoicing left half way), the title, client and notes, chapters and
// items, the invoicing mode with its selection, partial invoicing, the BC3 export and
// leaving. Every change is stored by the budget's saver (GuardadoPresupuesto): 800 ms
// after the last one, one save at a time, retried until stored, and saved at once when
// the editor goes. What needs an answer from the user and where the program navigates
// come in as small functions, so tests drive it without a window.

#include "features/presupuestos/reglas_presupuesto.h"
#include "sesion/sesion.h"
#include "shared/models/cliente.h"
#include "shared/procesos/guardado_presupuesto.h"
#include "shared/repositories/repositorios.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qx {

class EditorPresupuestoControlador : public QObject {
    Q_OBJECT
public:
    struct Facturacion {
        Cliente cliente;
        double iva = 21;
    };

    // Where the editor goes and what it asks; a missing one does nothing or answers no.
    struct Entorno {
        std::function<void(const QString &)> go;
        std::function<void(const QString &)> push;
        // Back one page, or to the given route when there is none below.
        std::function<void(const QString &)> volver;
        std::function<QCoro::Task<std::optional<Cliente>>()> elegirCliente;
        // The item dialog: none for a new item; the item saved, or none.
        std::function<QCoro::Task<std::optional<Partida>>(std::optional<Partida>)> dialogoPartida;
        // "Crear factura parcial" over the items and the client chosen here.
        std::function<QCoro::Task<std::optional<Facturacion>>(std::vector<Partida>,
                                                              std::optional<Cliente>)>
            dialogoFacturar;
        // A yes/no question (title, text, the yes button's caption).
        std::function<QCoro::Task<bool>(QString, QString, QString)> confirmar;
        // The save dialog of the BC3 export (proposed name): the path, or none.
        std::function<QCoro::Task<std::optional<QString>>(QString)> elegirRutaBc3;
        // A notice: red when `error`.
        std::function<void(QString, bool)> avisar;
        // The notice of a file written to `ruta` (named in the text), with «Abrir carpeta».
        std::function<void(QString texto, QString ruta)> avisarArchivo;
    };

    enum class Carga { cargando, lista, noEncontrado, error };
    enum class Alcance {
        textos,  // title, notes or a chapter's title: nothing to redraw but the saver
        todo,    // chapters, items, the mode or the selection
    };

    EditorPresupuestoControlador(Repositorios &repos, Sesion &sesion, std::string id,
                                 Entorno entorno, QObject *duenoGuardado,
                                 QObject *parent = nullptr);
    // Saves what is waiting at once and leaves the saver to finish by itself.
    ~EditorPresupuestoControlador() override;

    void iniciar();

    // --- state -------------------------------------------------------------------------
    Carga carga() const { return carga_; }
    const QString &errorCarga() const { return errorCarga_; }
    const std::optional<PresupuestoCapitulado> &presupuesto() const { return presupuesto_; }
    const std::optional<Cliente> &clienteElegido() const { return cliente_; }
    // The budget as shown now (title, client and notes included); none until loaded.
    std::optional<PresupuestoCapitulado> actual() const;
    // The chosen client's display name, else the stored one (none without either).
    std::optional<QString> nombreCliente() const;
    const QString &titulo() const { return titulo_; }
    const QString &notas() const { return notas_; }
    bool expandido(const std::string &capituloId) const { return expandidos_.count(capituloId); }
    bool modoFacturacion() const { return modoFacturacion_; }
    const std::set<std::string> &seleccion() const { return seleccion_; }
    int seleccionadas() const;
    double totalSeleccionado() const;
    bool facturando() const { return facturando_; }
    // The invoice marks of the last invoicing are not stored yet.
    bool marcasPendientes() const;
    GuardadoPresupuesto::Estado estadoGuardado() const;
    GuardadoPresupuesto *guardado() const { return guardado_; }

    // --- actions -----------------------------------------------------------------------
    void setTitulo(const QString &texto);
    void setNotas(const QString &texto);
    QCoro::Task<void> elegirCliente();
    void quitarCliente();
    void agregarCapitulo();
    void alternarExpandido(const std::string &capituloId);
    void tituloCapitulo(const std::string &capituloId, const QString &texto);
    // Asks first when the chapter holds invoiced items.
    QCoro::Task<void> borrarCapitulo(std::string capituloId);
    QCoro::Task<void> dialogoPartida(std::string capituloId, std::optional<Partida> partida);
    void borrarPartida(const std::string &capituloId, const std::string &partidaId);
    void preciosCapitulo(const std::string &capituloId, std::vector<Partida> partidas);
    void alternarModoFacturacion();
    void alternarPartida(const std::string &partidaId);
    void alternarCapitulo(const std::string &capituloId);
    QCoro::Task<void> crearFactura();
    QCoro::Task<void> exportarBc3();
    // The back button: asks first while invoice marks are not stored.
    QCoro::Task<void> volver();
    void reintentarGuardado();

Q_SIGNALS:
    void cargaCambiada();
    void cambiado(qx::EditorPresupuestoControlador::Alcance alcance);
    void guardadoCambiado();

private:
    QCoro::Task<void> cargar();
    QCoro::Task<void> recuperarFacturacion();
    QCoro::Task<void> recargarDesfasado();
    void adoptar(PresupuestoCapitulado p);
    void aplicar(PresupuestoCapitulado p, Alcance alcance);
    // `base` with the current title, client and notes.
    PresupuestoCapitulado conDatos(const PresupuestoCapitulado &base) const;
    std::optional<Capitulo> capitulo(const std::string &id) const;
    void avisar(const QString &texto, bool error);
    PresupuestoCapituladoRepository repo() const;

    Repositorios &repos_;
    Sesion &sesion_;
    std::string id_;
    Entorno entorno_;
    QPointer<QObject> duenoGuardado_;
    QPointer<GuardadoPresupuesto> guardado_;
    Carga carga_ = Carga::cargando;
    QString errorCarga_;
    std::optional<PresupuestoCapitulado> presupuesto_;
    int desfases_ = 0;  // saves refused because the stored budget was newer
    std::optional<Cliente> cliente_;
    QString titulo_;
    QString notas_;
    std::set<std::string> expandidos_;
    bool modoFacturacion_ = false;
    std::set<std::string> seleccion_;
    bool facturando_ = false;
    std::uint64_t versionMarcas_ = 0;  // the saver's version carrying the marks
};

}  // namespace qx
