#!/usr/bin/env bash
# Smoke test of the local backend: starts it on a free port with the demo users
# and a small claims fixture, then checks every endpoint family with curl.
# Usage: smoke_test.sh path/to/velmo_local_backend
set -uo pipefail

bin=${1:?usage: smoke_test.sh path/to/velmo_local_backend}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pid=""
failures=0

cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# check EXPECTED_STATUS DESCRIPTION CURL_ARGS... (the body lands in $work/body)
check() {
  local expected=$1 what=$2; shift 2
  local status
  status=$(curl -s -o "$work/body" -w '%{http_code}' "$@")
  if [ "$status" != "$expected" ]; then
    fail "$what: status $status, expected $expected; body: $(head -c 300 "$work/body")"
  fi
}
# body_has TEXT DESCRIPTION: the last body contains TEXT (fixed string)
body_has() { grep -qF -- "$1" "$work/body" || fail "$2: body lacks $1; body: $(head -c 300 "$work/body")"; }
body_lacks() { ! grep -qF -- "$1" "$work/body" || fail "$2: body holds $1"; }

start_backend() { # start_backend CLAIMS_FILE
  : >"$work/out"
  "$bin" --port 0 --data "$here/demo_data.json" --claims "$1" --state-dir "$work/state" \
    --updates-dir "$work/updates" --appointment-token smoke-token >"$work/out" 2>"$work/err" &
  pid=$!
  for _ in $(seq 1 100); do
    grep -q 'Local backend listening on' "$work/out" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  port=$(sed -n 's|^Local backend listening on http://127.0.0.1:\([0-9]*\)$|\1|p' "$work/out")
  if [ -z "$port" ]; then
    echo "FAIL: the backend did not start"; cat "$work/out" "$work/err"; exit 1
  fi
  base="http://127.0.0.1:$port"
}

stop_backend() {
  kill -TERM "$pid"
  wait "$pid"
  local rc=$?
  pid=""
  [ "$rc" = 0 ] || fail "stop: exit code $rc"
  grep -q 'Local backend stopped' "$work/out" || fail "stop: no stop line"
}

cat >"$work/claims.json" <<'JSON'
{
  "health": [{"_id": "HC/1", "claim_no": "HC/1", "claim_of": "HEALTH", "company": "Acko GIC", "case_type": "Reimbursement",
              "allocation_date": "01/12/2026", "insured_name": "Asha More", "case_open": true,
              "investigators": [["Meena Iyer", "Hospital Tab", "01/12/2026", "10:00", "active", "", "", "Admin"]],
              "documents_status": [["Claim form", "Insured Tab", "recieved", "02/12/2026", "11:30", "Admin", "", "", "Received"]]}],
  "od": [{"_id": "OD/1", "claim_no": "OD/1", "claim_of": "MOTOR", "company": "Zuno GIC", "case_type": "OD",
          "allocation_date": "03/12/2026", "insured_name": "Ravi Shah", "vehicle_make": "Tata", "iv_reg_no": "MH12AB1234",
          "driver_name": "Sanjay Kadam", "case_open": true},
         {"_id": "OD/2", "claim_no": "OD/2", "claim_of": "MOTOR", "company": "", "case_type": "OD",
          "allocation_date": "03/12/2026", "insured_name": "Uma Joshi", "case_open": true}],
  "mact": [{"_id": "TP/1", "claim_no": "TP/1", "claim_of": "MACT", "company": "SBI GIC", "case_type": "Death", "mact_no": "M-1",
            "allocation_date": "04/12/2026", "applicant_name": "Lata Pawar", "fir_no": "FIR-77", "petition_no": "P-9",
            "case_open": false, "case_result": "Genuine", "case_close_date": "10/12/2026"}]
}
JSON

start_backend "$work/claims.json"
json=(-H 'Content-Type: application/json')
empty=(-H 'Content-Length: 0') # requests without a body say so, as the client does

# --- sign-in, registration, password change -------------------------------
check 401 "login with a wrong password" -X POST "$base/api/login" "${json[@]}" -d '{"username":"admin","password":"nope"}'
check 400 "login with malformed JSON" -X POST "$base/api/login" "${json[@]}" -d '{"username":'
check 200 "login" -X POST "$base/api/login" "${json[@]}" -d '{"username":"admin","password":"admin123"}'
body_has '"success":true' "login"
body_has '"last_login":"01/12/2026 09:00"' "login"
body_lacks 'admin123' "login answer"
admin=$(sed -n 's/.*"token":"\([0-9a-f]*\)".*/\1/p' "$work/body")
[ ${#admin} -eq 64 ] || fail "login: no token"
check 200 "employee login" -X POST "$base/api/login" "${json[@]}" -d '{"username":"employee","password":"employee123"}'
employee=$(sed -n 's/.*"token":"\([0-9a-f]*\)".*/\1/p' "$work/body")
[ "$employee" != "$admin" ] || fail "tokens are not per sign-in"
auth=(-H "Authorization: Bearer $admin")

check 200 "register a manager" -X POST "$base/api/register" "${json[@]}" \
  -d '{"username":"new.mgr","password":"secret1","full_name":"New Manager","email":"n@x","phone":"1","role":"Manager OD"}'
body_has '"user_id"' "register"
check 400 "register a taken name" -X POST "$base/api/register" "${json[@]}" \
  -d '{"username":"new.mgr","password":"secret1","role":"manager od"}'
body_has 'Username exists' "register a taken name"
check 400 "register an admin" -X POST "$base/api/register" "${json[@]}" -d '{"username":"boss","password":"secret1","role":"admin"}'
check 401 "password change with a wrong old password" -X PUT "${empty[@]}" "$base/change-password?username=new.mgr&old_password=x&new_password=secret22"
check 200 "password change" -X PUT "${empty[@]}" "$base/change-password?username=new.mgr&old_password=secret1&new_password=s%26cret+22"
check 200 "login with the new password" -X POST "$base/api/login" "${json[@]}" -d '{"username":"new.mgr","password":"s&cret 22"}'

# --- claim lists and life cycle ------------------------------------------
check 200 "open health claims without a token" "$base/api/fetch-open-health"
body_has '"HC/1"' "open health claims"
check 401 "open claims with an unknown token" -H 'Authorization: Bearer 00' "$base/api/fetch-open-od?collection=claims"
check 401 "closed claims without a token" "$base/api/fetch-close-mact"
check 200 "closed TPP claims" "${auth[@]}" "$base/api/fetch-close-mact?collection=claims"
body_has '"TP/1"' "closed TPP claims"

new_od='{"claim_no":"OD/9","company":"Care Insurance","claim_of":"MOTOR","case_type":"Theft","insured_name":"Nina Rao",
  "vehicle_make":"Honda","iv_reg_no":"MH14CD5678","case_open":true,
  "investigators":[["Driver Tab","Ravi Kulkarni"],["Spot Tab","N/A"]]}'
check 401 "new claim without a token" -X POST "$base/api/upload-form-od" "${json[@]}" -d "$new_od"
check 403 "new OD claim by an employee" -X POST "$base/api/upload-form-od" "${json[@]}" -H "Authorization: Bearer $employee" -d "$new_od"
check 200 "new OD claim" -X POST "$base/api/upload-form-od" "${json[@]}" "${auth[@]}" -d "$new_od"
check 409 "new OD claim twice" -X POST "$base/api/upload-form-od" "${json[@]}" "${auth[@]}" -d "$new_od"
check 422 "new OD claim with a number in a text key" -X POST "$base/api/upload-form-od" "${json[@]}" "${auth[@]}" \
  -d '{"claim_no":"OD/10","garage_no":123}'
check 400 "new claim that is not an object" -X POST "$base/api/upload-form-od" "${json[@]}" "${auth[@]}" -d '[1]'
check 200 "open OD claims" "${auth[@]}" "$base/api/fetch-open-od?collection=claims"
body_has '["Ravi Kulkarni","Driver Tab",' "new OD claim investigator rows"
body_lacks '"N/A"' "new OD claim investigator rows"

check 200 "update a claim" -X PUT "$base/api/update-form-od?form_id=OD%2F9" "${json[@]}" "${auth[@]}" \
  -d '{"_id":"OD/9","claim_no":"OD/9","vehicle_make":"Hyundai","case_open":false}'
check 200 "open OD claims after the update" "${auth[@]}" "$base/api/fetch-open-od?collection=claims"
body_has '"vehicle_make":"Hyundai"' "update"
check 404 "update an unknown claim" -X PUT "$base/api/update-form-od?form_id=nope" "${json[@]}" "${auth[@]}" -d '{}'
check 400 "update with malformed JSON" -X PUT "$base/api/update-form-health?form_id=HC%2F1" "${json[@]}" "${auth[@]}" -d 'nope'
check 422 "update with a text in a flag" -X PUT "$base/api/update-form-mact?form_id=TP%2F1" "${json[@]}" "${auth[@]}" -d '{"petition":"yes"}'
body_has '"detail"' "422 answer"

check 200 "assign without a token" -X PUT "${empty[@]}" "$base/api/assign-investigator-to-tab?form_id=HC%2F1&investigator_name=Kavita+Nair&tab_name=Pharmacy+Tab&case_of=HEALTH&assigned_by=Admin"
check 200 "reassign" -X PUT "${empty[@]}" "$base/api/reassign-investigator-tab?form_id=HC%2F1&old_investigator=Meena+Iyer&new_investigator=Suresh+Patil&tab_name=Hospital+Tab&case_of=HEALTH&changed_by=Admin"
check 404 "assign on an unknown claim" -X PUT "${empty[@]}" "$base/api/assign-investigator-to-tab?form_id=X&investigator_name=A&tab_name=B&case_of=MOTOR"
check 400 "assign without a tab" -X PUT "${empty[@]}" "$base/api/assign-investigator-to-tab?form_id=HC%2F1&investigator_name=A"
check 200 "open health claims after the assignments" "${auth[@]}" "$base/api/fetch-open-health"
body_has '"Hospital Tab":"Suresh Patil"' "reassign updates investigator_dict"
body_has '["Meena Iyer","Hospital Tab","01/12/2026","10:00","reassigned"' "reassign retires the old row"

check 200 "investigators" "$base/api/fetch-all-investigators"
body_has '"Area of Operation"' "investigators"
check 200 "open claims of an investigator" "${auth[@]}" "$base/api/fetch-all-open-claims-by-investigator?investigator_name=suresh+patil"
body_has '"HC/1"' "open claims of an investigator"
body_lacks '"OD/9"' "open claims of an investigator"
check 400 "claims of an investigator without a name" "${auth[@]}" "$base/api/fetch-all-closed-claims-by-investigator"

check 403 "close by an employee" -X PUT "${empty[@]}" "$base/api/close-claim-od?form_id=OD%2F9&case_result=Genuine&case_close__comments=x" -H "Authorization: Bearer $employee"
check 200 "close" -X PUT "$base/api/close-claim-od?form_id=OD%2F9&case_result=Genuine&case_close__comments=Done+%26+dusted" \
  "${json[@]}" "${auth[@]}" -d '{"_id":"OD/9","case_open":false,"case_close_date":"2026-12-14T10:00:00.000"}'
check 404 "close twice" -X PUT "${empty[@]}" "$base/api/close-claim-od?form_id=OD%2F9&case_result=Genuine&case_close__comments=x" "${auth[@]}"
check 200 "closed OD claims" "${auth[@]}" "$base/api/fetch-close-od?collection=claims"
body_has '"case_close__comments":"Done & dusted"' "close comments"
body_has '"case_close_date":"2026-12-14T10:00:00.000"' "close date"
check 200 "reopen" -X PUT "${empty[@]}" "$base/api/reopen-claim-od?form_id=OD%2F9&reopen_comments=More+to+check" "${auth[@]}"
check 404 "reopen an open claim" -X PUT "${empty[@]}" "$base/api/reopen-claim-od?form_id=OD%2F9&reopen_comments=x" "${auth[@]}"
check 200 "open OD claims after reopening" "${auth[@]}" "$base/api/fetch-open-od?collection=claims"
body_has 'More to check' "reopen comment"

check 200 "claim number check" "$base/api/check-claim-no-exists?vehicle_number=od%2F9"
[ "$(cat "$work/body")" = "true" ] || fail "claim number check: $(cat "$work/body")"
check 200 "free claim number check" "$base/api/check-claim-no-exists?vehicle_number=none"
[ "$(cat "$work/body")" = "false" ] || fail "free claim number check: $(cat "$work/body")"
check 200 "registration number check" "$base/api/check-iv-reg-no-exists?vehicle_number=mh+12+ab+1234"
[ "$(cat "$work/body")" = '"OD/1"' ] || fail "registration number check: $(cat "$work/body")"
check 200 "claimant check" "$base/api/check-claimant-name-exists?claimant_name=Lata+Pawar"
check 200 "petition check" "$base/api/check-petition-number-exists?petition_number=P-0"
[ "$(cat "$work/body")" = "null" ] || fail "petition check: $(cat "$work/body")"
for path in check-insured-name-exists?insured_name=asha+more check-driver-name-exists?driver_name=Sanjay+Kadam \
            check-fir-number-exists?fir_number=FIR-77; do
  check 200 "$path" "$base/api/$path"
done
check 400 "check without its value" "$base/api/check-insured-name-exists"

# --- case files and generated letters -------------------------------------
printf '%%PDF-1.4 smoke\n' >"$work/report.pdf"
files="company_name=Zuno+GIC&case_type=OD&claim_number=OD%2F1"
check 401 "upload without a token" -X POST "$base/api/upload-case-files?$files" -F "files=@$work/report.pdf;filename=Report.pdf"
check 200 "upload" -X POST "$base/api/upload-case-files?$files" "${auth[@]}" -F filename=Attached_Files \
  -F "files=@$work/report.pdf;filename=Report.pdf" -F "files=@$work/report.pdf;filename=Report.pdf"
body_has 'Report (1).pdf' "a second file of the same name is kept"
check 400 "upload without files" -X POST "$base/api/upload-case-files?$files" "${auth[@]}" -F filename=Attached_Files
check 200 "file list" "${auth[@]}" "$base/api/get-uploaded-files-list?$files"
body_has '"file_name":"Report.pdf"' "file list"
check 200 "one file" "${auth[@]}" "$base/api/get-case-files?$files&file_name=Report.pdf"
[ "$(head -c 4 "$work/body")" = "%PDF" ] || fail "one file: not the uploaded bytes"
check 404 "a file outside the claim's folder" "${auth[@]}" "$base/api/get-case-files?$files&file_name=..%2F..%2F..%2Fdemo_data.json"
check 200 "all files as a ZIP" "${auth[@]}" "$base/api/get-bulk-case-files?$files"
[ "$(head -c 2 "$work/body")" = "PK" ] || fail "all files: not a ZIP"
check 404 "ZIP of a claim without files" "${auth[@]}" "$base/api/get-bulk-case-files?company_name=A&case_type=B&claim_number=C"
check 400 "file list without its query" "${auth[@]}" "$base/api/get-uploaded-files-list"
check 200 "demo case files" "${auth[@]}" "$base/api/get-uploaded-files-list?company_name=SBI+GIC&case_type=Death&claim_number=TP%2F1"

# A claim without a company: the client sends company_name blank. Its files
# have a folder of their own, apart from a company that is named "_".
nocompany="company_name=&case_type=OD&claim_number=OD%2F2"
check 200 "file list of a claim without a company, before any upload" "${auth[@]}" "$base/api/get-uploaded-files-list?$nocompany"
body_has '"files":[]' "file list of a claim without a company"
check 404 "ZIP of a claim without a company, before any upload" "${auth[@]}" "$base/api/get-bulk-case-files?$nocompany"
check 400 "file list without company_name" "${auth[@]}" "$base/api/get-uploaded-files-list?case_type=OD&claim_number=OD%2F2"
body_has 'Missing query parameter: company_name' "file list without company_name"
check 400 "file list with a blank claim number" "${auth[@]}" "$base/api/get-uploaded-files-list?company_name=&case_type=OD&claim_number=+"
printf '%%PDF-1.4 no company\n' >"$work/nocompany.pdf"
check 200 "upload to a claim without a company" -X POST "$base/api/upload-case-files?$nocompany" "${auth[@]}" \
  -F filename=Attached_Files -F "files=@$work/nocompany.pdf;filename=Survey Notes.pdf"
check 200 "upload to a company named _" -X POST "$base/api/upload-case-files?company_name=_&case_type=OD&claim_number=OD%2F2" \
  "${auth[@]}" -F "files=@$work/report.pdf;filename=Other.pdf"
for blank in "company_name=" "company_name=+" "company_name=%20%20"; do
  check 200 "file list of a claim without a company ($blank)" "${auth[@]}" \
    "$base/api/get-uploaded-files-list?$blank&case_type=OD&claim_number=OD%2F2"
  body_has '"file_name":"Survey Notes.pdf"' "file list of a claim without a company ($blank)"
  body_lacks 'Other.pdf' "file list of a claim without a company ($blank)"
done
check 200 "one file of a claim without a company" "${auth[@]}" "$base/api/get-case-files?$nocompany&file_name=Survey+Notes.pdf"
[ "$(cat "$work/body")" = "$(cat "$work/nocompany.pdf")" ] || fail "one file of a claim without a company: not the uploaded bytes"
check 200 "ZIP of a claim without a company" "${auth[@]}" "$base/api/get-bulk-case-files?$nocompany"
[ "$(head -c 2 "$work/body")" = "PK" ] || fail "ZIP of a claim without a company: not a ZIP"
check 200 "oral report of a claim without a company" -X POST "$base/api/generate-oral-report?$nocompany" "${json[@]}" "${auth[@]}" -d '{}'

check 200 "oral report" -X POST "$base/api/generate-oral-report?$files" "${json[@]}" "${auth[@]}" -d '{"claim_number":"OD/1","date":"14/12/2026"}'
body_has '"file_path"' "oral report"
for path in generate-reminder-letter generate-form-134; do
  check 200 "$path" -X POST "$base/api/$path?$files" "${json[@]}" "${auth[@]}" -d '{"date":"14/12/2026"}'
done
for rti in rto police hospital; do
  check 200 "RTI $rti" -X POST "$base/api/generate-rti-application-$rti?$files&rti_type=${rti^^}" "${json[@]}" "${auth[@]}" -d '{}'
done
check 404 "letter for an unknown claim" -X POST "$base/api/generate-form-134?company_name=A&case_type=B&claim_number=C" "${json[@]}" "${auth[@]}" -d '{}'
check 400 "letter with malformed JSON" -X POST "$base/api/generate-form-134?$files" "${json[@]}" "${auth[@]}" -d '{'
check 200 "all files with the letters" "${auth[@]}" "$base/api/get-case-files?$files&file_name=Oral+Report.docx"
[ "$(head -c 2 "$work/body")" = "PK" ] || fail "oral report: not a DOCX"

# --- activity logs, appointments, update feed -----------------------------
check 401 "logs without a token" "$base/api/logs/motor"
check 200 "motor logs" "${auth[@]}" "$base/api/logs/motor"
body_has '"success":true' "motor logs"
body_has 'Oral Report status updated to Recieved' "motor logs"
check 200 "health logs" "${auth[@]}" "$base/api/logs/health"
body_has '["HC/1","02/12/2026","11:30","document_completed","Claim form status updated to Recieved"' "health logs"
check 200 "TPP logs" "${auth[@]}" "$base/api/logs/mact"
check 200 "expire the employee's tokens" -X POST "${empty[@]}" "$base/admin/expire-tokens?username=employee"
body_has '"expired":1' "expire tokens"
check 401 "closed claims with an expired token" -H "Authorization: Bearer $employee" "$base/api/fetch-close-mact?collection=claims"
check 200 "closed claims with a token still valid" "${auth[@]}" "$base/api/fetch-close-mact?collection=claims"
check 200 "appointments" -H 'Authorization: Bearer smoke-token' "$base/api/get-appointments?form_id=HC%2F1&case_of=health"
body_has '"appointments":[]' "appointments of a claim without any"
check 401 "appointments with a user token" "${auth[@]}" "$base/api/get-appointments?form_id=HC%2F1&case_of=health"
check 404 "update feed without a file" "$base/updates/app-archive.json"
mkdir -p "$work/updates" && echo '{"versions":[]}' >"$work/updates/app-archive.json"
check 200 "update feed" "$base/updates/app-archive.json"
body_has '"versions"' "update feed"
check 404 "unknown route" "$base/api/nothing"
body_has '"success":false' "unknown route"

# Answers are gzipped for a client that accepts it, plain for one that does not;
# a route's own refusal keeps its words either way.
check 200 "gzipped answer" -H 'Accept-Encoding: gzip' -D "$work/headers" "${auth[@]}" "$base/api/fetch-open-od?collection=claims"
grep -qi '^content-encoding: gzip' "$work/headers" || fail "gzipped answer: no gzip encoding"
gzip -dc <"$work/body" | grep -qF '"claim_no"' || fail "gzipped answer: does not inflate to the claims"
check 200 "plain answer" -H 'Accept-Encoding: identity' -D "$work/headers" "${auth[@]}" "$base/api/fetch-open-od?collection=claims"
! grep -qi '^content-encoding' "$work/headers" || fail "plain answer: encoded"
body_has '"claim_no"' "plain answer"
check 401 "gzipped refusal" -H 'Accept-Encoding: gzip' "$base/api/fetch-close-od"
gzip -dc <"$work/body" | grep -qF 'Authentication required' || fail "gzipped refusal: the route's words are lost"
timeout 10 "$bin" --port "$port" --quiet >/dev/null 2>&1
[ $? = 1 ] || fail "a second backend on the same port did not refuse to start"

stop_backend

# --- the shipped demo claims load without a warning -------------------------
if [ -f "$here/demo_claims.json" ]; then
  rm -rf "$work/state"
  start_backend "$here/demo_claims.json"
  grep -q warning "$work/err" && fail "demo claims: $(cat "$work/err")"
  check 200 "demo login" -X POST "$base/api/login" "${json[@]}" -d '{"username":"manager.od","password":"manager123"}'
  check 200 "demo open OD claims" "$base/api/fetch-open-od?collection=claims"
  body_has '"claim_no"' "demo open OD claims"
  check 200 "demo open OD claims, gzipped" --compressed "$base/api/fetch-open-od?collection=claims"
  body_has '"claim_no"' "demo open OD claims, gzipped"
  check 200 "demo appointments" -H 'Authorization: Bearer smoke-token' "$base/api/get-appointments?form_id=OD%2F2026%2F30435&case_of=motor"
  body_has '"created_at"' "demo appointments"
  check 200 "demo login for the case files" -X POST "$base/api/login" "${json[@]}" -d '{"username":"manager.od","password":"manager123"}'
  demo=$(sed -n 's/.*"token":"\([0-9a-f]*\)".*/\1/p' "$work/body")
  for claim in "case_type=OD-PA&claim_number=OD%2F2026%2F30481" "case_type=Injury&claim_number=TP%2F2025%2F51802"; do
    check 200 "demo claim without a company: file list ($claim)" -H "Authorization: Bearer $demo" \
      "$base/api/get-uploaded-files-list?company_name=&$claim"
    body_has '"success":true' "demo claim without a company: file list ($claim)"
  done
  stop_backend
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "All local backend checks passed"
