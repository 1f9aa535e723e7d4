// The public tracking page of a workshop record, opened from its link ("?r=<id>").
// It talks to the hosted backend only through its two public procedures, which check
// the customer's phone themselves; nothing of the record is shown before they say so.
// Every text from the backend is put on the page as text, never as markup.
"use strict";

(function () {
  const config = window.QUEXAL_SEGUIMIENTO || {};
  const pagina = document.getElementById("pagina");

  const estados = {
    reparacion: {
      recepcionado: ["Recepcionado", "#0891B2"],
      pendientePresupuesto: ["Pdte. presupuesto", "#F59E0B"],
      pendienteAceptacion: ["Pdte. aceptar ppto.", "#EA580C"],
      presupuestoAceptado: ["Presupuesto aceptado", "#059669"],
      pendientePieza: ["En reparación", "#3B82F6"],
      pendienteEntrega: ["Pdte. entrega", "#8B5CF6"],
      entregado: ["Entregado", "#10B981"],
      cobrado: ["Cobrado", "#6B7280"],
      cancelado: ["Cancelado", "#6B7280"],
    },
    pedido: {
      recibido: ["Recibido", "#0891B2"],
      pendienteGestion: ["Pdte. gestión", "#F59E0B"],
      pendienteCita: ["Pdte. cita", "#3B82F6"],
      citaFijada: ["Cita fijada", "#8B5CF6"],
      pendienteEntrega: ["Pdte. entrega", "#EA580C"],
      completado: ["Completado", "#10B981"],
      cancelado: ["Cancelado", "#6B7280"],
    },
  };
  // An unknown state reads as the second of repairs and the first of orders.
  function infoEstado(tipo, estado) {
    const tabla = estados[tipo] || estados.reparacion;
    if (Object.prototype.hasOwnProperty.call(tabla, estado)) return tabla[estado];
    return tipo === "pedido" ? tabla.recibido : tabla.pendientePresupuesto;
  }

  const s = {
    id: new URLSearchParams(window.location.search).get("r") || "",
    error: null,
    verificado: false,
    noCoincide: false,
    comprobando: false,
    aceptando: false,
    aceptado: false,
    telefono: "",
    vista: null,
  };

  // ---------------------------------------------------------------- drawing helpers
  const trazos = {
    candado: "M7 11V8a5 5 0 0 1 10 0v3 M5 11h14v10H5z M12 15v2",
    telefono: "M5 3h4l2 5-2.5 1.5a11 11 0 0 0 6 6L16 13l5 2v4a2 2 0 0 1-2 2A16 16 0 0 1 3 5a2 2 0 0 1 2-2",
    llave: "M14.7 6.3a4 4 0 0 0-5.4 5.4L3 18l3 3 6.3-6.3a4 4 0 0 0 5.4-5.4l-2.5 2.5-2.4-.6-.6-2.4z",
    marca: "M20 6L9 17l-5-5",
    marcaCirculo: "M12 2a10 10 0 1 0 0 20a10 10 0 1 0 0-20 M8 12l3 3 5-6",
    aviso: "M12 2a10 10 0 1 0 0 20a10 10 0 1 0 0-20 M12 7v6 M12 16.5v.5",
    movil: "M7 2h10v20H7z M11 18h2",
    nota: "M5 3h10l4 4v14H5z M9 9h6 M9 13h6 M9 17h4",
    calendario: "M4 5h16v16H4z M4 10h16 M8 3v4 M16 3v4",
    euro: "M17 6a7 7 0 1 0 0 12 M4 10h9 M4 14h9",
    camara: "M4 7h4l2-3h4l2 3h4v13H4z M12 10a3.5 3.5 0 1 0 0 7a3.5 3.5 0 1 0 0-7",
    bandeja: "M3 13l3-8h12l3 8v6H3z M3 13h5l1 3h6l1-3h5",
    rota: "M4 4h16v16H4z M4 4l16 16",
  };
  function icono(nombre, clase) {
    const ns = "http://www.w3.org/2000/svg";
    const svg = document.createElementNS(ns, "svg");
    svg.setAttribute("viewBox", "0 0 24 24");
    svg.setAttribute("fill", "none");
    svg.setAttribute("stroke", "currentColor");
    svg.setAttribute("stroke-width", "2");
    svg.setAttribute("stroke-linecap", "round");
    svg.setAttribute("stroke-linejoin", "round");
    svg.setAttribute("aria-hidden", "true");
    if (clase) svg.setAttribute("class", clase);
    const p = document.createElementNS(ns, "path");
    p.setAttribute("d", trazos[nombre]);
    svg.appendChild(p);
    return svg;
  }
  function el(etiqueta, atributos, ...hijos) {
    const e = document.createElement(etiqueta);
    for (const [k, v] of Object.entries(atributos || {})) {
      if (k === "texto") e.textContent = v;
      else if (k === "clase") e.className = v;
      else e.setAttribute(k, v);
    }
    for (const h of hijos) if (h) e.appendChild(h);
    return e;
  }
  function pie() {
    const direccion = (config.direccionWeb || window.location.origin || "")
      .replace(/^[A-Za-z][A-Za-z0-9+.-]*:\/\//, "");
    return el("p", { clase: "pie", id: "pie", texto: "Powered by Quexal · " + direccion });
  }
  function mostrarAviso(texto) {
    const aviso = document.getElementById("aviso");
    aviso.textContent = texto;
    aviso.hidden = false;
    clearTimeout(mostrarAviso.temporizador);
    mostrarAviso.temporizador = setTimeout(() => { aviso.hidden = true; }, 6000);
  }
  function poner(...hijos) {
    pagina.replaceChildren(...hijos);
  }

  // ---------------------------------------------------------------- the backend
  async function llamar(procedimiento, telefono) {
    const base = String(config.backend || "").replace(/\/+$/, "");
    const respuesta = await fetch(base + "/rest/v1/rpc/" + procedimiento, {
      method: "POST",
      headers: {
        "Content-Type": "application/json",
        "Accept": "application/json",
        "apikey": config.clavePublica || "",
        "Authorization": "Bearer " + (config.clavePublica || ""),
      },
      body: JSON.stringify({ p_id: s.id, p_telefono: telefono }),
      cache: "no-store",
      credentials: "omit",
      referrerPolicy: "no-referrer",
    });
    const texto = await respuesta.text();
    let cuerpo = null;
    try { cuerpo = texto ? JSON.parse(texto) : null; } catch (e) { cuerpo = null; }
    if (!respuesta.ok) {
      const mensaje = cuerpo && typeof cuerpo.message === "string" ? cuerpo.message
        : "HTTP " + respuesta.status;
      throw new Error(mensaje);
    }
    return cuerpo;
  }
  // A call that never reached the server (no network, the server away) fails in the
  // browser's own English words ("Failed to fetch"): the page says it in its own.
  function textoError(e) {
    if (e instanceof TypeError) return "no se pudo conectar con el servidor";
    return e && e.message ? e.message : String(e);
  }

  // ---------------------------------------------------------------- flows
  async function cargar() {
    if (!s.id || s.id === "_") {
      s.error = "_";
      return mostrar();
    }
    try {
      const r = await llamar("consultar_seguimiento_reparacion", null);
      if (!r || typeof r !== "object") s.error = "No se encontró la reparación.";
    } catch (e) {
      s.error = "Error al cargar: " + textoError(e);
    }
    mostrar();
  }

  async function verificar(campo, boton, mensaje) {
    const tecleado = campo.value.trim();
    if (!tecleado.replace(/[\s()-]/g, "") || s.comprobando) return;
    s.comprobando = true;
    boton.disabled = true;
    try {
      const r = await llamar("consultar_seguimiento_reparacion", tecleado);
      if (r && r.verificado === true) {
        s.vista = r;
        s.telefono = tecleado;
        s.verificado = true;
        s.noCoincide = false;
      } else {
        s.noCoincide = true;
        mensaje.textContent = textoRechazo(r);
        mensaje.hidden = false;
      }
    } catch (e) {
      mostrarAviso("Error al comprobar el teléfono: " + textoError(e));
    }
    s.comprobando = false;
    boton.disabled = false;
    if (s.verificado) mostrar();
  }

  // Why the phone was not accepted: a wrong number, or a link locked after too many
  // tries (with the minutes left).
  function textoRechazo(r) {
    const segundos = r && Number(r.bloqueado_segundos);
    if (!(segundos > 0)) return "Número no coincide. Compruébalo e inténtalo de nuevo.";
    const minutos = Math.ceil(segundos / 60);
    return "Demasiados intentos: este enlace está bloqueado. Vuelve a intentarlo en " +
      minutos + (minutos === 1 ? " minuto." : " minutos.");
  }

  function preguntarAceptacion() {
    return new Promise((resolver) => {
      const no = el("button", { type: "button", id: "cancelarAceptacion", texto: "Cancelar" });
      const si = el("button", { type: "button", id: "confirmarAceptacion", clase: "si",
        texto: "Sí, aceptar" });
      const texto = "¿Está seguro de que desea aceptar el presupuesto?\n\n" +
        "Al aceptar, el taller recibirá la confirmación y procederá con la reparación.";
      const fondo = el("div", { clase: "fondo-dialogo", id: "dialogoAceptar" },
        el("div", { clase: "dialogo", role: "dialog", "aria-modal": "true" },
          el("h2", null, icono("marcaCirculo"), el("span", { texto: "Aceptar presupuesto" })),
          el("p", { texto }),
          el("div", { clase: "acciones" }, no, si)));
      const cerrar = (valor) => { fondo.remove(); resolver(valor); };
      no.addEventListener("click", () => cerrar(false));
      si.addEventListener("click", () => cerrar(true));
      fondo.addEventListener("click", (ev) => { if (ev.target === fondo) cerrar(false); });
      document.body.appendChild(fondo);
      si.focus();
    });
  }

  async function confirmarAceptacion() {
    if (s.aceptando) return;
    if (!(await preguntarAceptacion())) return;
    s.aceptando = true;
    mostrar();
    try {
      const r = await llamar("aceptar_presupuesto_reparacion", s.telefono);
      s.aceptando = false;
      if (!r || r.verificado !== true) {
        mostrar();
        mostrarAviso("Error: no se pudo comprobar el teléfono. Inténtalo de nuevo más tarde.");
        return;
      }
      s.aceptado = r.cambiado === true || r.estado === "presupuestoAceptado";
      s.vista.estado = s.aceptado ? "presupuestoAceptado" : r.estado;
      mostrar();
      if (!s.aceptado) mostrarAviso("El presupuesto ya no está pendiente de aceptación.");
    } catch (e) {
      s.aceptando = false;
      mostrar();
      mostrarAviso("Error: " + textoError(e));
    }
  }

  // ---------------------------------------------------------------- views
  function mostrar() {
    if (s.error !== null) return poner(buildError());
    if (s.verificado) return poner(buildContenido());
    poner(buildVerificacion());
    document.getElementById("telefono").focus();
  }

  function buildVerificacion() {
    const campo = el("input", { type: "tel", id: "telefono", inputmode: "tel",
      autocomplete: "tel", placeholder: "Ej: 666 123 456", "aria-label": "Teléfono" });
    const mensaje = el("p", { clase: "no-coincide", id: "noCoincide", texto: textoRechazo(null) });
    mensaje.hidden = !s.noCoincide;
    const boton = el("button", { type: "button", clase: "boton", id: "continuar", texto: "Continuar" });
    campo.addEventListener("input", () => {
      if (s.noCoincide) { s.noCoincide = false; mensaje.hidden = true; }
    });
    campo.addEventListener("keydown", (ev) => {
      if (ev.key === "Enter") verificar(campo, boton, mensaje);
    });
    boton.addEventListener("click", () => verificar(campo, boton, mensaje));
    return el("section", { clase: "columna verificacion", id: "vistaVerificacion" },
      el("div", { clase: "cuadro" }, icono("candado")),
      el("h1", { texto: "Verifica tu identidad" }),
      el("p", { clase: "explica", texto: "Introduce el número de teléfono con el que te " +
        "registraron para acceder al estado de tu reparación." }),
      el("div", { clase: "campo" }, icono("telefono"), campo),
      mensaje, boton, pie());
  }

  function tarjeta(nombreIcono, titulo, ...hijos) {
    return el("section", { clase: "tarjeta", "data-titulo": titulo },
      el("h3", null, icono(nombreIcono), el("span", { texto: titulo })), ...hijos);
  }
  function fila(etiqueta, valor) {
    if (valor === null || valor === undefined || String(valor).trim() === "") return null;
    return el("div", { clase: "fila" }, el("span", { clase: "etiqueta", texto: etiqueta }),
      el("span", { clase: "valor", texto: String(valor) }));
  }
  // "dd/MM/yyyy" (with "HH:mm" when `conHora`) of an ISO date; a text with a zone is
  // shown in Spain's time.
  function fecha(texto, conHora) {
    if (typeof texto !== "string" || !texto) return "";
    const soloFecha = /^(\d{4})-(\d{2})-(\d{2})$/.exec(texto);
    if (soloFecha) return soloFecha[3] + "/" + soloFecha[2] + "/" + soloFecha[1];
    const conZona = /(Z|[+-]\d{2}:?\d{2})$/.test(texto);
    const d = new Date(conZona ? texto : texto.replace(" ", "T"));
    if (isNaN(d.getTime())) return "";
    const opciones = { day: "2-digit", month: "2-digit", year: "numeric" };
    if (conHora) Object.assign(opciones, { hour: "2-digit", minute: "2-digit", hour12: false });
    if (conZona) opciones.timeZone = "Europe/Madrid";
    return new Intl.DateTimeFormat("es-ES", opciones).format(d).replace(",", "");
  }
  function euros(valor) {
    return new Intl.NumberFormat("es-ES", { minimumFractionDigits: 2, maximumFractionDigits: 2,
      useGrouping: "always" }).format(valor) + " €";
  }

  function bloqueEstado(v) {
    const tipo = v.tipo === "pedido" ? "pedido" : "reparacion";
    if (tipo === "reparacion" && (s.aceptado || v.estado === "presupuestoAceptado")) {
      return el("div", { clase: "exito", id: "bannerExito" }, icono("marcaCirculo"),
        el("div", null, el("strong", { texto: "¡Presupuesto aceptado!" }),
          el("span", { texto: "El taller ha recibido su confirmación." })));
    }
    const [etiqueta, color] = infoEstado(tipo, v.estado);
    const chip = el("div", { clase: "chip", id: "chipEstado" }, el("span", { clase: "punto" }),
      el("span", { texto: "Estado: " + etiqueta }));
    chip.style.color = color;
    chip.style.background = color + "1A";
    chip.style.border = "1px solid " + color + "59";
    chip.firstChild.style.background = color;
    return chip;
  }

  function tarjetaFotos(fotos) {
    const seguras = fotos.filter((u) => {
      try { return ["https:", "http:"].includes(new URL(u).protocol); } catch (e) { return false; }
    });
    if (!seguras.length) return null;
    const rejilla = el("div", { clase: "fotos" });
    for (const u of seguras) {
      const img = el("img", { src: u, alt: "Foto de la reparación", loading: "lazy",
        referrerpolicy: "no-referrer" });
      const boton = el("button", { type: "button", clase: "miniatura" }, img);
      img.addEventListener("error", () => { boton.replaceChildren(icono("rota")); boton.disabled = true; });
      boton.addEventListener("click", () => abrirVisor(u));
      rejilla.appendChild(boton);
    }
    return tarjeta("camara", "Fotos de la reparación", rejilla);
  }

  function abrirVisor(direccion) {
    let escala = 1;
    const img = el("img", { src: direccion, alt: "Foto de la reparación", referrerpolicy: "no-referrer" });
    const visor = el("div", { clase: "visor", id: "visor" }, img);
    visor.addEventListener("wheel", (ev) => {
      ev.preventDefault();
      escala = Math.min(6, Math.max(1, escala * (ev.deltaY < 0 ? 1.25 : 0.8)));
      img.style.transform = "scale(" + escala + ")";
    }, { passive: false });
    visor.addEventListener("click", () => visor.remove());
    document.body.appendChild(visor);
  }

  function botonAceptar(v) {
    if (v.tipo === "pedido" || s.aceptado || v.estado !== "pendienteAceptacion") return null;
    const b = el("button", { type: "button", clase: "boton verde", id: "aceptar" });
    if (s.aceptando) {
      b.disabled = true;
      b.append(el("span", { clase: "circulo" }), el("span", { texto: "Procesando…" }));
    } else {
      b.append(icono("marca"), el("span", { texto: "Aceptar presupuesto" }));
      b.addEventListener("click", confirmarAceptacion);
    }
    return b;
  }

  function buildContenido() {
    const v = s.vista;
    const pedido = v.tipo === "pedido";
    const cabecera = el("div", { clase: "cabecera" },
      el("div", { clase: "cuadro pequeno" }, icono(pedido ? "bandeja" : "llave")),
      el("div", null,
        el("h2", { texto: pedido ? "Seguimiento de pedido o cita" : "Seguimiento de reparación" }),
        v.numero_reparacion ? el("div", { clase: "numero", id: "numero", texto: v.numero_reparacion }) : null));
    const dispositivo = pedido ? null : tarjeta("movil", "Dispositivo",
      fila("Tipo", v.dispositivo_tipo), fila("Marca", v.marca), fila("Modelo", v.modelo),
      fila("Nº serie / IMEI", v.numero_serie));
    const descripcion = typeof v.descripcion === "string" && v.descripcion.trim()
      ? tarjeta("nota", pedido ? "Solicitud" : "Avería descrita",
        el("p", { clase: "texto", texto: v.descripcion.trim() })) : null;
    const fechas = tarjeta("calendario", "Fechas", fila("Fecha entrada", fecha(v.fecha_entrada)),
      pedido ? fila("Cita", fecha(v.fecha_cita, true)) : fila("Entrega estimada", fecha(v.fecha_estimada)));
    const presupuesto = typeof v.presupuesto === "number" ? tarjeta("euro", "Presupuesto",
      el("div", { clase: "total" }, el("span", { texto: "Total (IVA incluido)" }),
        el("span", { clase: "importe", id: "importe", texto: euros(v.presupuesto) }))) : null;
    const fotos = Array.isArray(v.fotos) ? tarjetaFotos(v.fotos) : null;
    return el("section", { clase: "columna contenido", id: "vistaContenido" }, cabecera,
      bloqueEstado(v), dispositivo, descripcion, fechas, presupuesto, fotos, botonAceptar(v), pie());
  }

  function buildError() {
    if (s.error === "_") {
      return el("section", { clase: "columna acceso", id: "vistaError" },
        icono("candado", "candado"), el("h1", { texto: "Acceso no disponible" }),
        el("p", { clase: "explica", texto: "Esta dirección es de uso exclusivo para el " +
          "seguimiento de reparaciones. Si has recibido un enlace por WhatsApp, úsalo " +
          "directamente desde el mensaje." }), pie());
    }
    return el("section", { clase: "error", id: "vistaError" }, icono("aviso"),
      el("p", { id: "textoError", texto: s.error }));
  }

  cargar();
})();
