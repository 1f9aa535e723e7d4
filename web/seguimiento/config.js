// Public settings of the tracking page. Only the project's address and its PUBLIC
// (anon) key go here: never the service_role key or any other secret.
window.QUEXAL_SEGUIMIENTO = {
  // Address of the hosted backend (scheme and host, no trailing "/").
  backend: "https://TU-PROYECTO.supabase.co",
  // The project's public anon key.
  clavePublica: "TU-CLAVE-PUBLICA",
  // This page's own address (shown at the foot without its scheme); empty: the
  // address the page is served from.
  direccionWeb: ""
};
