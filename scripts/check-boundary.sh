#!/usr/bin/env bash
# Include boundaries the build relies on:
#   - fitter/** includes only h/ and fitter/h/ headers (and its library's
#     own), never a header of the stand-in host;
#   - h/ includes only h/ headers: the shared header code and the host
#     interfaces never see the stand-in host's own headers;
#   - the host's placer and router (host/place, host/route) include nothing
#     of host/fitcc, the facade that drives them;
#   - the routing checker (host/route/routing_check.*) includes none of the
#     router's headers, so a fault in one cannot hide in both.
set -euo pipefail
cd "$(dirname "$0")/.."
bad=0

# Prints "kind name" for every #include of a file: kind is q (quoted) or a
# (angle brackets).
includes()
{
    sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/q \1/p;
             s/^[[:space:]]*#[[:space:]]*include[[:space:]]*<([^>]+)>.*/a \1/p' "$1"
}

refuse()
{
    echo "boundary: $1"
    bad=1
}

# fitter/**
while IFS= read -r f; do
  dir=$(dirname "$f")
  lib=$(cut -d/ -f1-2 <<<"$f")   # fitter/<library>
  while read -r kind name; do
    case "$name" in *..*|host/*) refuse "$f includes \"$name\""; continue;; esac
    if [ "$kind" = a ]; then
      if [ -e "host/$name" ]; then refuse "$f includes <$name>, a header of the stand-in host"; fi
      continue
    fi
    if [ -e "h/$name" ] || [ -e "fitter/h/$name" ] || [ -e "$dir/$name" ] || [ -e "$lib/$name" ]; then
      continue
    fi
    refuse "$f includes \"$name\", which is not under h/ or fitter/h/"
  done < <(includes "$f")
done < <(find fitter \( -name '*.h' -o -name '*.cpp' \) | sort)

# h/
while IFS= read -r f; do
  while read -r kind name; do
    case "$name" in *..*|host/*) refuse "$f includes \"$name\""; continue;; esac
    if [ -e "host/$name" ]; then
      refuse "$f includes \"$name\", a header of the stand-in host"
    elif [ "$kind" = q ] && [ ! -e "h/$name" ]; then
      refuse "$f includes \"$name\", which is not in h/"
    fi
  done < <(includes "$f")
done < <(find h \( -name '*.h' -o -name '*.cpp' \) | sort)

# host/place and host/route below the facade; the routing checker apart
# from the router.
while IFS= read -r f; do
  dir=$(dirname "$f")
  checker=0
  case "$f" in host/route/routing_check.*) checker=1;; esac
  while read -r kind name; do
    [ "$kind" = q ] || continue
    case "$name" in
      *..*|fitcc/*) refuse "$f includes \"$name\", which belongs to host/fitcc"; continue;;
    esac
    if [ $checker = 1 ]; then
      case "$name" in
        route/routing_check.h|routing_check.h) ;;
        route/*) refuse "$f includes \"$name\": the routing checker includes none of the router's headers";;
        *) if [ -e "$dir/$name" ]; then
             refuse "$f includes \"$name\": the routing checker includes none of the router's headers"
           fi;;
      esac
    fi
  done < <(includes "$f")
done < <(find host/place host/route \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | sort)

exit $bad
