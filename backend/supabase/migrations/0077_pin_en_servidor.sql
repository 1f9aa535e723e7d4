-- PINs checked by the server: a device sends the typed PIN to comprobar_pin_empleado
-- (an employee of the caller's company) or comprobar_pin_admin (the company's
-- administrator PIN) and gets true or false; the stored value never has to be compared
-- on the device. The stored forms are the program's (see pin_almacenado.h):
--
-- * "pbkdf2_sha256$<iterations>$<digits>$<salt, 32 hex>$<PBKDF2-HMAC-SHA256, 64 hex>",
-- * the older "<digits>$<salt hex>$<SHA-256 hex of salt hex + PIN>",
-- * plain digits (refused on every write since 0070, but an old row may keep one).
--
-- A match on an older form, or on fewer iterations than the program writes now, writes
-- the current form over it in the same call, so every PIN ends up derived at its next
-- successful entry. A wrong PIN writes nothing. The procedures run as their owner (the
-- row is read whatever the account's role) and only for the caller's own company; anon
-- calls neither.

-- An HMAC key padded to SHA-256's 64-byte block, each byte XORed with p_byte (0x36 for
-- the inner pad, 0x5c for the outer one).
CREATE OR REPLACE FUNCTION public._qx_relleno_hmac(p_clave bytea, p_byte integer)
RETURNS bytea
LANGUAGE plpgsql
IMMUTABLE
SET search_path = ''
AS $$
DECLARE
  k bytea := CASE WHEN length(p_clave) > 64 THEN sha256(p_clave) ELSE p_clave END;
BEGIN
  k := k || decode(repeat('00', 64 - length(k)), 'hex');
  FOR i IN 0..63 LOOP
    k := set_byte(k, i, get_byte(k, i) # p_byte);
  END LOOP;
  RETURN k;
END
$$;
REVOKE ALL ON FUNCTION public._qx_relleno_hmac(bytea, integer) FROM PUBLIC, anon, authenticated;

-- PBKDF2-HMAC-SHA256 of p_pin with p_sal (one 32-byte block), as hex.
CREATE OR REPLACE FUNCTION public._qx_pbkdf2_sha256(p_pin text, p_sal bytea, p_iteraciones integer)
RETURNS text
LANGUAGE plpgsql
IMMUTABLE
SET search_path = ''
AS $$
DECLARE
  ipad bytea := public._qx_relleno_hmac(convert_to(p_pin, 'UTF8'), 54);
  opad bytea := public._qx_relleno_hmac(convert_to(p_pin, 'UTF8'), 92);
  u bytea;
  acumulado bit(256);
BEGIN
  u := sha256(opad || sha256(ipad || p_sal || '\x00000001'::bytea));
  acumulado := ('x' || encode(u, 'hex'))::bit(256);
  FOR i IN 2..p_iteraciones LOOP
    u := sha256(opad || sha256(ipad || u));
    acumulado := acumulado # ('x' || encode(u, 'hex'))::bit(256);
  END LOOP;
  RETURN (SELECT string_agg(lpad(to_hex(substring(acumulado FROM 1 + 32 * j FOR 32)::integer), 8, '0'),
                            '' ORDER BY j)
            FROM generate_series(0, 7) j);
END
$$;
REVOKE ALL ON FUNCTION public._qx_pbkdf2_sha256(text, bytea, integer) FROM PUBLIC, anon, authenticated;

-- The current stored form of p_pin, with a fresh random salt.
CREATE OR REPLACE FUNCTION public._qx_pin_derivado(p_pin text)
RETURNS text
LANGUAGE plpgsql
VOLATILE
SET search_path = ''
AS $$
DECLARE
  qx_iteraciones constant integer := 60000;
  v_sal text := left(encode(sha256(convert_to(gen_random_uuid()::text || gen_random_uuid()::text,
                                                'UTF8')), 'hex'), 32);
BEGIN
  RETURN format('pbkdf2_sha256$%s$%s$%s$%s', qx_iteraciones, length(p_pin), v_sal,
                public._qx_pbkdf2_sha256(p_pin, decode(v_sal, 'hex'), qx_iteraciones));
END
$$;
REVOKE ALL ON FUNCTION public._qx_pin_derivado(text) FROM PUBLIC, anon, authenticated;

-- Whether p_pin matches p_almacenado: null when it does not; when it does, the value
-- to keep (p_almacenado itself, or the current form over an older one).
CREATE OR REPLACE FUNCTION public._qx_pin_coincide(p_almacenado text, p_pin text)
RETURNS text
LANGUAGE plpgsql
VOLATILE
SET search_path = ''
AS $$
DECLARE
  qx_iteraciones constant integer := 60000;
  v_partes text[];
  v_iteraciones integer;
BEGIN
  IF p_pin IS NULL OR p_pin !~ '^[0-9]{1,99}$' OR coalesce(p_almacenado, '') = '' THEN
    RETURN NULL;
  END IF;
  IF p_almacenado ~ '^[0-9]+$' THEN
    RETURN CASE WHEN p_almacenado = p_pin THEN public._qx_pin_derivado(p_pin) END;
  END IF;
  v_partes := regexp_match(p_almacenado,
    '^pbkdf2_sha256\$([0-9]{1,8})\$([0-9]{1,2})\$([0-9a-f]{32})\$([0-9a-f]{64})$');
  IF v_partes IS NOT NULL THEN
    v_iteraciones := v_partes[1]::integer;
    -- A count above a million (never written by the program) is not worked through.
    IF v_iteraciones < 1000 OR v_iteraciones > 1000000 OR v_partes[2]::integer <> length(p_pin)
       OR public._qx_pbkdf2_sha256(p_pin, decode(v_partes[3], 'hex'), v_iteraciones) <> v_partes[4] THEN
      RETURN NULL;
    END IF;
    RETURN CASE WHEN v_iteraciones < qx_iteraciones THEN public._qx_pin_derivado(p_pin)
                ELSE p_almacenado END;
  END IF;
  v_partes := regexp_match(p_almacenado, '^([0-9]{1,2})\$([0-9a-f]+)\$([0-9a-f]{64})$');
  IF v_partes IS NULL OR v_partes[1]::integer <> length(p_pin)
     OR encode(sha256(convert_to(v_partes[2] || p_pin, 'UTF8')), 'hex') <> v_partes[3] THEN
    RETURN NULL;
  END IF;
  RETURN public._qx_pin_derivado(p_pin);
END
$$;
REVOKE ALL ON FUNCTION public._qx_pin_coincide(text, text) FROM PUBLIC, anon, authenticated;

CREATE OR REPLACE FUNCTION public.comprobar_pin_empleado(p_empleado_id uuid, p_pin text)
RETURNS boolean
LANGUAGE plpgsql
VOLATILE
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_empresa uuid := public.mi_empresa_id();
  v_almacenado text;
  v_guardar text;
BEGIN
  IF v_empresa IS NULL THEN
    RAISE EXCEPTION 'La cuenta no pertenece a ninguna empresa' USING ERRCODE = '42501';
  END IF;
  SELECT e.pin INTO v_almacenado FROM public.empleados e
   WHERE e.id = p_empleado_id AND e.empresa_id = v_empresa FOR UPDATE;
  v_guardar := public._qx_pin_coincide(v_almacenado, p_pin);
  IF v_guardar IS NULL THEN
    RETURN false;
  END IF;
  IF v_guardar IS DISTINCT FROM v_almacenado THEN
    UPDATE public.empleados SET pin = v_guardar
     WHERE id = p_empleado_id AND empresa_id = v_empresa;
  END IF;
  RETURN true;
END
$$;

CREATE OR REPLACE FUNCTION public.comprobar_pin_admin(p_pin text)
RETURNS boolean
LANGUAGE plpgsql
VOLATILE
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_empresa uuid := public.mi_empresa_id();
  v_almacenado text;
  v_guardar text;
BEGIN
  IF v_empresa IS NULL THEN
    RAISE EXCEPTION 'La cuenta no pertenece a ninguna empresa' USING ERRCODE = '42501';
  END IF;
  SELECT c.pin_admin INTO v_almacenado FROM public.config c
   WHERE c.empresa_id = v_empresa FOR UPDATE;
  v_guardar := public._qx_pin_coincide(v_almacenado, p_pin);
  IF v_guardar IS NULL THEN
    RETURN false;
  END IF;
  IF v_guardar IS DISTINCT FROM v_almacenado THEN
    UPDATE public.config SET pin_admin = v_guardar WHERE empresa_id = v_empresa;
  END IF;
  RETURN true;
END
$$;

REVOKE ALL ON FUNCTION public.comprobar_pin_empleado(uuid, text) FROM PUBLIC, anon;
REVOKE ALL ON FUNCTION public.comprobar_pin_admin(text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public.comprobar_pin_empleado(uuid, text) TO authenticated, service_role;
GRANT EXECUTE ON FUNCTION public.comprobar_pin_admin(text) TO authenticated, service_role;
