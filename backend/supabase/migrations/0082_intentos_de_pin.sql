-- Guesses of a PIN are bounded on the server. comprobar_pin_empleado and
-- comprobar_pin_admin count the wrong PINs of each employee and of each company's
-- administrator PIN, whichever account and screen asks:
--
-- * the first four wrong PINs cost nothing; the fifth locks further tries for 30 s, and
--   every wrong PIN after it for twice as long as the one before, up to 15 minutes;
-- * while a lock lasts the check refuses at once, without looking at the PIN, with the
--   error QXPIN: its message says how long ("Demasiados intentos. Espera 30 s.") and its
--   hint gives the seconds left, for the devices to word it themselves;
-- * a right PIN after the lock works and clears the count;
-- * a PIN of another number of digits than the stored one is no guess (the number of
--   digits is no secret: the rows show it) and is not counted, so a pad that tries the
--   shorter lengths on the way to the longest costs nothing.
-- The times are the server's (now()).
--
-- The older stored forms are upgraded here, without waiting for a right entry: a plain
-- PIN gets its derived form at once, and the older "<digits>$<salt>$<SHA-256 hex>" gets
-- PBKDF2 over that SHA-256 text ("pbkdf2_sha256_sha256$<iterations>$<digits>$<salt, 32
-- hex>$<older salt>$<PBKDF2-HMAC-SHA256 of the SHA-256 hex, 64 hex>"), so that the fast
-- hash is no longer kept anywhere. Its first right entry replaces it with the usual
-- derived form.

CREATE TABLE IF NOT EXISTS quexal_privado.intentos_pin (
  empresa_id uuid NOT NULL REFERENCES public.empresas (id) ON DELETE CASCADE ON UPDATE CASCADE,
  -- 'admin' for the administrator PIN, or the employee's id
  clave text NOT NULL,
  fallos integer NOT NULL DEFAULT 0,
  bloqueado_hasta timestamptz,
  PRIMARY KEY (empresa_id, clave)
);
REVOKE ALL ON quexal_privado.intentos_pin FROM PUBLIC, anon, authenticated;

-- How a wait is said: "30 s" under a minute, whole minutes (rounded up) from there.
CREATE OR REPLACE FUNCTION public._qx_texto_espera_pin(p_segundos integer)
RETURNS text
LANGUAGE sql
IMMUTABLE
SET search_path = ''
AS $$
  SELECT 'Demasiados intentos. Espera ' ||
         CASE WHEN p_segundos < 60 THEN p_segundos || ' s.'
              ELSE ((p_segundos + 59) / 60) || ' min.' END
$$;
REVOKE ALL ON FUNCTION public._qx_texto_espera_pin(integer) FROM PUBLIC, anon, authenticated;

-- Refuses (QXPIN) while p_clave of p_empresa is locked.
CREATE OR REPLACE FUNCTION public._qx_pin_sin_bloqueo(p_empresa uuid, p_clave text)
RETURNS void
LANGUAGE plpgsql
STABLE
SET search_path = ''
AS $$
DECLARE
  v_hasta timestamptz;
  v_segundos integer;
BEGIN
  SELECT i.bloqueado_hasta INTO v_hasta FROM quexal_privado.intentos_pin i
   WHERE i.empresa_id = p_empresa AND i.clave = p_clave;
  IF v_hasta IS NULL OR v_hasta <= now() THEN
    RETURN;
  END IF;
  v_segundos := greatest(1, ceil(extract(epoch FROM v_hasta - now()))::integer);
  RAISE EXCEPTION USING ERRCODE = 'QXPIN', MESSAGE = public._qx_texto_espera_pin(v_segundos),
    HINT = v_segundos::text;
END
$$;
REVOKE ALL ON FUNCTION public._qx_pin_sin_bloqueo(uuid, text) FROM PUBLIC, anon, authenticated;

-- Counts one answer for p_clave of p_empresa: a right PIN clears the count, a wrong one
-- adds to it and, from the fifth, locks the key.
CREATE OR REPLACE FUNCTION public._qx_pin_anotar(p_empresa uuid, p_clave text, p_correcto boolean)
RETURNS void
LANGUAGE plpgsql
VOLATILE
SET search_path = ''
AS $$
DECLARE
  qx_libres constant integer := 4;
  qx_espera_inicial constant integer := 30;
  qx_espera_maxima constant integer := 900;
BEGIN
  IF p_correcto THEN
    DELETE FROM quexal_privado.intentos_pin WHERE empresa_id = p_empresa AND clave = p_clave;
    RETURN;
  END IF;
  INSERT INTO quexal_privado.intentos_pin AS i (empresa_id, clave, fallos)
    VALUES (p_empresa, p_clave, 1)
  ON CONFLICT (empresa_id, clave) DO UPDATE SET fallos = i.fallos + 1;
  UPDATE quexal_privado.intentos_pin i
     SET bloqueado_hasta = now() + make_interval(secs =>
           least(qx_espera_maxima, qx_espera_inicial * power(2, least(i.fallos - qx_libres - 1, 10))))
   WHERE i.empresa_id = p_empresa AND i.clave = p_clave AND i.fallos > qx_libres;
END
$$;
REVOKE ALL ON FUNCTION public._qx_pin_anotar(uuid, text, boolean) FROM PUBLIC, anon, authenticated;

-- The wrapped form of an older "<digits>$<salt>$<SHA-256 hex>" (see above); null for
-- any other value.
CREATE OR REPLACE FUNCTION public._qx_pin_envuelto(p_forma text)
RETURNS text
LANGUAGE plpgsql
VOLATILE
SET search_path = ''
AS $$
DECLARE
  qx_iteraciones constant integer := 60000;
  v_partes text[] := regexp_match(p_forma, '^([0-9]{1,2})\$([0-9a-f]+)\$([0-9a-f]{64})$');
  v_sal text := left(encode(sha256(convert_to(gen_random_uuid()::text || gen_random_uuid()::text,
                                                'UTF8')), 'hex'), 32);
BEGIN
  IF v_partes IS NULL THEN
    RETURN NULL;
  END IF;
  RETURN format('pbkdf2_sha256_sha256$%s$%s$%s$%s$%s', qx_iteraciones, v_partes[1]::integer,
                v_sal, v_partes[2],
                public._qx_pbkdf2_sha256(v_partes[3], decode(v_sal, 'hex'), qx_iteraciones));
END
$$;
REVOKE ALL ON FUNCTION public._qx_pin_envuelto(text) FROM PUBLIC, anon, authenticated;

-- The digits of the PIN behind a stored value, the wrapped form included.
CREATE OR REPLACE FUNCTION public._qx_cifras_pin(p_forma text)
RETURNS integer
LANGUAGE sql
IMMUTABLE
SET search_path = ''
AS $$
  SELECT coalesce(nullif(CASE
           WHEN p_forma ~ '^[0-9]{1,99}$' THEN length(p_forma)
           WHEN p_forma ~ '^pbkdf2_sha256(_sha256)?\$[0-9]{1,8}\$[0-9]{1,2}\$' THEN split_part(p_forma, '$', 3)::integer
           WHEN p_forma ~ '^[0-9]{1,2}\$[0-9a-f]+\$[0-9a-f]{64}$' THEN split_part(p_forma, '$', 1)::integer
         END, 0), 4)
$$;
REVOKE ALL ON FUNCTION public._qx_cifras_pin(text) FROM PUBLIC, anon, authenticated;

-- 0077's comparison, knowing the wrapped form too.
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
  v_partes := regexp_match(p_almacenado,
    '^pbkdf2_sha256_sha256\$([0-9]{1,8})\$([0-9]{1,2})\$([0-9a-f]{32})\$([0-9a-f]+)\$([0-9a-f]{64})$');
  IF v_partes IS NOT NULL THEN
    v_iteraciones := v_partes[1]::integer;
    IF v_iteraciones < 1000 OR v_iteraciones > 1000000 OR v_partes[2]::integer <> length(p_pin)
       OR public._qx_pbkdf2_sha256(encode(sha256(convert_to(v_partes[4] || p_pin, 'UTF8')), 'hex'),
                                   decode(v_partes[3], 'hex'), v_iteraciones) <> v_partes[5] THEN
      RETURN NULL;
    END IF;
    RETURN public._qx_pin_derivado(p_pin);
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

-- The check of 0080 under the count of p_empresa's key p_clave.
CREATE OR REPLACE FUNCTION public._qx_comprobar_pin_contado(p_empresa uuid, p_clave text,
                                                            p_tabla text, p_fila uuid,
                                                            p_columna text, p_pin text)
RETURNS boolean
LANGUAGE plpgsql
VOLATILE
SET search_path = ''
AS $$
DECLARE
  v_correcto boolean;
  v_forma text;
BEGIN
  PERFORM public._qx_pin_sin_bloqueo(p_empresa, p_clave);
  v_correcto := public._qx_comprobar_pin_guardado(p_tabla, p_fila, p_columna, p_pin);
  v_forma := coalesce(public._qx_pin_privado(p_tabla, p_fila), nullif(p_columna, ''));
  -- No PIN, or a PIN of another length: no guess.
  IF v_correcto OR (v_forma IS NOT NULL
                    AND length(coalesce(p_pin, '')) = public._qx_cifras_pin(v_forma)) THEN
    PERFORM public._qx_pin_anotar(p_empresa, p_clave, v_correcto);
  END IF;
  RETURN v_correcto;
END
$$;
REVOKE ALL ON FUNCTION public._qx_comprobar_pin_contado(uuid, text, text, uuid, text, text)
  FROM PUBLIC, anon, authenticated;

CREATE OR REPLACE FUNCTION public.comprobar_pin_empleado(p_empleado_id uuid, p_pin text)
RETURNS boolean
LANGUAGE plpgsql
VOLATILE
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_empresa uuid := public.mi_empresa_id();
  v_columna text;
BEGIN
  IF v_empresa IS NULL THEN
    RAISE EXCEPTION 'La cuenta no pertenece a ninguna empresa' USING ERRCODE = '42501';
  END IF;
  SELECT e.pin INTO v_columna FROM public.empleados e
   WHERE e.id = p_empleado_id AND e.empresa_id = v_empresa FOR UPDATE;
  IF NOT FOUND THEN
    RETURN false;
  END IF;
  RETURN public._qx_comprobar_pin_contado(v_empresa, p_empleado_id::text, 'empleados',
                                          p_empleado_id, v_columna, p_pin);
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
  v_columna text;
BEGIN
  IF v_empresa IS NULL THEN
    RAISE EXCEPTION 'La cuenta no pertenece a ninguna empresa' USING ERRCODE = '42501';
  END IF;
  SELECT c.pin_admin INTO v_columna FROM public.config c
   WHERE c.empresa_id = v_empresa FOR UPDATE;
  IF NOT FOUND THEN
    RETURN false;
  END IF;
  RETURN public._qx_comprobar_pin_contado(v_empresa, 'admin', 'config', v_empresa, v_columna,
                                          p_pin);
END
$$;

REVOKE ALL ON FUNCTION public.comprobar_pin_empleado(uuid, text) FROM PUBLIC, anon;
REVOKE ALL ON FUNCTION public.comprobar_pin_admin(text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public.comprobar_pin_empleado(uuid, text) TO authenticated, service_role;
GRANT EXECUTE ON FUNCTION public.comprobar_pin_admin(text) TO authenticated, service_role;

-- The older forms kept so far, upgraded (see above).
UPDATE quexal_privado.pines_empleados SET forma = public._qx_pin_derivado(forma)
 WHERE forma ~ '^[0-9]{1,99}$';
UPDATE quexal_privado.pines_admin SET forma = public._qx_pin_derivado(forma)
 WHERE forma ~ '^[0-9]{1,99}$';
UPDATE quexal_privado.pines_empleados SET forma = public._qx_pin_envuelto(forma)
 WHERE forma ~ '^[0-9]{1,2}\$[0-9a-f]+\$[0-9a-f]{64}$';
UPDATE quexal_privado.pines_admin SET forma = public._qx_pin_envuelto(forma)
 WHERE forma ~ '^[0-9]{1,2}\$[0-9a-f]+\$[0-9a-f]{64}$';
