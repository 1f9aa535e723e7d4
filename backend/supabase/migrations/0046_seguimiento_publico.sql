-- The public tracking page of the workshop: the customer opens a record's link (its id)
-- and proves the phone the workshop recorded. Callers without a signed-in user reach
-- repairs and orders only through the two procedures below, with the same contract as
-- the embedded engine's (sqlite_rpc_seguimiento.cpp):
--
--   consultar_seguimiento_reparacion(p_id, p_telefono)
--       always answers an object. {"verificado": false} for an id of no record, an id
--       that is not a UUID, no phone, a phone that does not match and a locked id alike.
--       With a matching phone: "verificado" true, "tipo" ("reparacion" or "pedido") and
--       the view's columns only: numero_reparacion, estado, dispositivo_tipo, marca,
--       modelo, numero_serie, descripcion, fecha_entrada, fecha_estimada, presupuesto,
--       fotos (an order gives its numero_pedido as numero_reparacion, its fecha_cita as
--       fecha_cita and no device).
--   aceptar_presupuesto_reparacion(p_id, p_telefono)
--       answers {"verificado", "cambiado", "estado"}: with a matching phone a repair in
--       pendienteAceptacion becomes presupuestoAceptado ("cambiado" true); any other
--       state is left as it is and given back. A wrong phone answers verificado false
--       and changes nothing.
--
-- Phone rule: blanks, "-", "(" and ")" removed from both sides; the last nine characters
-- compared (a shorter text whole); an empty typed phone never matches.
--
-- Attempts: every wrong (non-empty) phone counts against the id asked for; the fifth
-- within a quarter of an hour locks that id for fifteen minutes, during which even the
-- right phone answers as a wrong one. A match clears the count. Ids of no record count
-- and lock the same way, so nothing tells them apart.
--
-- Photos: the view gives each photo as a signed address of the storage service valid
-- for ten minutes (token signed with the project's JWT secret, kept in Supabase Vault as
-- "quexal_jwt_secret"). Without that secret the view carries no photos. The public
-- address stored in the row is never handed out. The bucket keeps serving the
-- workshop's own screens and printouts by address, but nobody without an account lists
-- it.
--
-- Safe to run again.

CREATE TABLE IF NOT EXISTS public.seguimiento_intentos (
  clave text NOT NULL PRIMARY KEY,
  fallos integer NOT NULL DEFAULT 0,
  ultimo_fallo timestamptz,
  bloqueado_hasta timestamptz
);
SELECT public._qx_regla_de_acceso('seguimiento_intentos');

-- The phone as compared: blanks, "-", "(" and ")" removed, the last nine characters.
CREATE OR REPLACE FUNCTION public._qx_telefono_comparable(p_telefono text)
RETURNS text
LANGUAGE sql
IMMUTABLE
SET search_path = ''
AS $$
  SELECT right(regexp_replace(coalesce(p_telefono, ''), '[[:space:]()-]', '', 'g'), 9)
$$;
REVOKE ALL ON FUNCTION public._qx_telefono_comparable(text) FROM PUBLIC, anon, authenticated;

-- HMAC-SHA256 (RFC 2104) with the built-in sha256, so no extension is needed.
CREATE OR REPLACE FUNCTION public._qx_hmac_sha256(p_clave bytea, p_datos bytea)
RETURNS bytea
LANGUAGE plpgsql
IMMUTABLE
SET search_path = ''
AS $$
DECLARE
  k bytea := p_clave;
  ipad bytea;
  opad bytea;
BEGIN
  IF length(k) > 64 THEN
    k := sha256(k);
  END IF;
  k := k || decode(repeat('00', 64 - length(k)), 'hex');
  ipad := k;
  opad := k;
  FOR i IN 0..63 LOOP
    ipad := set_byte(ipad, i, get_byte(k, i) # 54);
    opad := set_byte(opad, i, get_byte(k, i) # 92);
  END LOOP;
  RETURN sha256(opad || sha256(ipad || p_datos));
END
$$;
REVOKE ALL ON FUNCTION public._qx_hmac_sha256(bytea, bytea) FROM PUBLIC, anon, authenticated;

CREATE OR REPLACE FUNCTION public._qx_base64url(p_datos bytea)
RETURNS text
LANGUAGE sql
IMMUTABLE
SET search_path = ''
AS $$
  SELECT translate(encode(p_datos, 'base64'), E'+/=\n', '-_')
$$;
REVOKE ALL ON FUNCTION public._qx_base64url(bytea) FROM PUBLIC, anon, authenticated;

-- The photos of a record as signed addresses valid for ten minutes: each stored public
-- address of the bucket "reparaciones" becomes ".../object/sign/reparaciones/<name>?token=".
-- An address of anything else is left out; without the secret the list is empty.
CREATE OR REPLACE FUNCTION public._qx_fotos_firmadas(p_fotos jsonb)
RETURNS jsonb
LANGUAGE plpgsql
STABLE
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_secreto text;
  v_salida jsonb := '[]'::jsonb;
  v_foto text;
  v_partes text[];
  v_ahora bigint := floor(extract(epoch FROM now()));
  v_cabecera text := public._qx_base64url(convert_to('{"alg":"HS256","typ":"JWT"}', 'UTF8'));
  v_carga text;
  v_firma text;
BEGIN
  IF p_fotos IS NULL OR jsonb_typeof(p_fotos) <> 'array' THEN
    RETURN v_salida;
  END IF;
  IF to_regclass('vault.decrypted_secrets') IS NOT NULL THEN
    EXECUTE 'SELECT decrypted_secret FROM vault.decrypted_secrets WHERE name = $1 LIMIT 1'
      INTO v_secreto USING 'quexal_jwt_secret';
  END IF;
  IF v_secreto IS NULL OR v_secreto = '' THEN
    RETURN v_salida;
  END IF;
  FOR v_foto IN SELECT value FROM jsonb_array_elements_text(p_fotos) LOOP
    v_partes := regexp_match(v_foto,
      '^(https?://[^/?#]+(?:/[^?#]*)?)/storage/v1/object/public/reparaciones/([^?#]+)$');
    CONTINUE WHEN v_partes IS NULL OR v_partes[2] ~ '(^|/)\.\.(/|$)';
    v_carga := public._qx_base64url(convert_to(json_build_object(
      'url', 'reparaciones/' || v_partes[2],
      'iat', v_ahora,
      'exp', v_ahora + 600)::text, 'UTF8'));
    v_firma := public._qx_base64url(public._qx_hmac_sha256(
      convert_to(v_secreto, 'UTF8'), convert_to(v_cabecera || '.' || v_carga, 'UTF8')));
    v_salida := v_salida || to_jsonb(v_partes[1] || '/storage/v1/object/sign/reparaciones/' ||
                                     v_partes[2] || '?token=' || v_cabecera || '.' || v_carga ||
                                     '.' || v_firma);
  END LOOP;
  RETURN v_salida;
END
$$;
REVOKE ALL ON FUNCTION public._qx_fotos_firmadas(jsonb) FROM PUBLIC, anon, authenticated;

-- Checks p_telefono against the record p_id under the attempt limit; answers the
-- record's kind ('reparacion' or 'pedido') when it matches, null otherwise (counting the
-- failure). Locks the attempts row of the id while it decides.
CREATE OR REPLACE FUNCTION public._qx_comprobar_telefono_seguimiento(p_id text, p_telefono text)
RETURNS text
LANGUAGE plpgsql
VOLATILE
SET search_path = ''
AS $$
DECLARE
  v_tecleado text := public._qx_telefono_comparable(p_telefono);
  v_id uuid;
  v_guardado text;
  v_tipo text;
  v_intentos public.seguimiento_intentos;
BEGIN
  IF v_tecleado = '' OR p_id IS NULL OR p_id = '' OR length(p_id) > 64 THEN
    RETURN NULL;
  END IF;
  INSERT INTO public.seguimiento_intentos (clave) VALUES (lower(p_id))
    ON CONFLICT (clave) DO NOTHING;
  SELECT * INTO v_intentos FROM public.seguimiento_intentos WHERE clave = lower(p_id) FOR UPDATE;
  IF v_intentos.bloqueado_hasta IS NOT NULL AND v_intentos.bloqueado_hasta > now() THEN
    RETURN NULL;
  END IF;

  IF p_id ~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$' THEN
    v_id := p_id::uuid;
    SELECT 'reparacion', r.cliente_telefono INTO v_tipo, v_guardado
      FROM public.reparaciones r WHERE r.id = v_id;
    IF v_tipo IS NULL THEN
      SELECT 'pedido', p.cliente_telefono INTO v_tipo, v_guardado
        FROM public.pedidos_citas p WHERE p.id = v_id;
    END IF;
  END IF;

  IF v_tipo IS NOT NULL AND public._qx_telefono_comparable(v_guardado) = v_tecleado THEN
    DELETE FROM public.seguimiento_intentos WHERE clave = lower(p_id);
    RETURN v_tipo;
  END IF;

  IF v_intentos.ultimo_fallo IS NULL OR v_intentos.ultimo_fallo < now() - interval '15 minutes'
     OR v_intentos.bloqueado_hasta IS NOT NULL THEN
    v_intentos.fallos := 0;
  END IF;
  v_intentos.fallos := v_intentos.fallos + 1;
  UPDATE public.seguimiento_intentos
     SET fallos = CASE WHEN v_intentos.fallos >= 5 THEN 0 ELSE v_intentos.fallos END,
         ultimo_fallo = now(),
         bloqueado_hasta = CASE WHEN v_intentos.fallos >= 5 THEN now() + interval '15 minutes' END
   WHERE clave = lower(p_id);
  -- Counts of ids nobody asked about for a day are dropped.
  DELETE FROM public.seguimiento_intentos
   WHERE ultimo_fallo < now() - interval '1 day'
     AND (bloqueado_hasta IS NULL OR bloqueado_hasta < now());
  RETURN NULL;
END
$$;
REVOKE ALL ON FUNCTION public._qx_comprobar_telefono_seguimiento(text, text)
  FROM PUBLIC, anon, authenticated;

DROP FUNCTION IF EXISTS public.consultar_seguimiento_reparacion(uuid, text);
CREATE OR REPLACE FUNCTION public.consultar_seguimiento_reparacion(
  p_id text DEFAULT NULL, p_telefono text DEFAULT NULL)
RETURNS jsonb
LANGUAGE plpgsql
VOLATILE
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_tipo text := public._qx_comprobar_telefono_seguimiento(p_id, p_telefono);
  v_salida jsonb;
BEGIN
  IF v_tipo = 'reparacion' THEN
    SELECT jsonb_build_object(
             'verificado', true, 'tipo', 'reparacion',
             'numero_reparacion', r.numero_reparacion, 'estado', r.estado,
             'dispositivo_tipo', r.dispositivo_tipo, 'marca', r.marca, 'modelo', r.modelo,
             'numero_serie', r.numero_serie, 'descripcion', r.descripcion,
             'fecha_entrada', r.fecha_entrada, 'fecha_estimada', r.fecha_estimada,
             'presupuesto', r.presupuesto, 'fotos', public._qx_fotos_firmadas(r.fotos))
      INTO v_salida FROM public.reparaciones r WHERE r.id = p_id::uuid;
  ELSIF v_tipo = 'pedido' THEN
    SELECT jsonb_build_object(
             'verificado', true, 'tipo', 'pedido',
             'numero_reparacion', p.numero_pedido, 'estado', p.estado,
             'descripcion', p.descripcion, 'fecha_entrada', p.fecha_entrada,
             'fecha_cita', p.fecha_cita, 'presupuesto', p.presupuesto,
             'fotos', public._qx_fotos_firmadas(p.fotos))
      INTO v_salida FROM public.pedidos_citas p WHERE p.id = p_id::uuid;
  END IF;
  RETURN coalesce(v_salida, jsonb_build_object('verificado', false));
END
$$;

DROP FUNCTION IF EXISTS public.aceptar_presupuesto_reparacion(uuid, text);
CREATE OR REPLACE FUNCTION public.aceptar_presupuesto_reparacion(
  p_id text DEFAULT NULL, p_telefono text DEFAULT NULL)
RETURNS jsonb
LANGUAGE plpgsql
VOLATILE
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_tipo text := public._qx_comprobar_telefono_seguimiento(p_id, p_telefono);
  v_estado text;
  v_cambiado boolean := false;
BEGIN
  IF v_tipo IS NULL THEN
    RETURN jsonb_build_object('verificado', false, 'cambiado', false);
  END IF;
  IF v_tipo = 'reparacion' THEN
    UPDATE public.reparaciones SET estado = 'presupuestoAceptado'
     WHERE id = p_id::uuid AND estado = 'pendienteAceptacion';
    v_cambiado := FOUND;
    SELECT estado INTO v_estado FROM public.reparaciones WHERE id = p_id::uuid;
  ELSE
    SELECT estado INTO v_estado FROM public.pedidos_citas WHERE id = p_id::uuid;
  END IF;
  RETURN jsonb_build_object('verificado', true, 'cambiado', v_cambiado, 'estado', v_estado);
END
$$;

REVOKE ALL ON FUNCTION public.consultar_seguimiento_reparacion(text, text) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.aceptar_presupuesto_reparacion(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.consultar_seguimiento_reparacion(text, text)
  TO anon, authenticated, service_role;
GRANT EXECUTE ON FUNCTION public.aceptar_presupuesto_reparacion(text, text)
  TO anon, authenticated, service_role;

-- Nobody without an account lists the repairs' photos, whatever other policy says.
DO $$
BEGIN
  IF to_regnamespace('storage') IS NULL THEN
    RETURN;
  END IF;
  DROP POLICY IF EXISTS quexal_reparaciones_sin_listado_anonimo ON storage.objects;
  CREATE POLICY quexal_reparaciones_sin_listado_anonimo ON storage.objects
    AS RESTRICTIVE FOR SELECT TO anon
    USING (bucket_id <> 'reparaciones');
END
$$;
