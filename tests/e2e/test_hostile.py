"""Hostile content end to end: markup and script stored in every text field show as text and
never run, and frames of another origin cannot reach the command channel."""
import json
import unittest

from harness import E2ETestCase
from pages import TEXT_FIELDS, contract, create_contracts, navigate, text_of, value_of

# Each would run script, post to the bridge, end an attribute or reorder the text if it were
# read as markup anywhere.
PAYLOADS = [
    '<img src=x onerror="window.__pwned=1">',
    "<script>window.__pwned=2</script>",
    '<svg onload="window.__pwned=3"></svg>',
    '"><img src=x onerror=window.__pwned=4>',
    "'><img src=x onerror='window.__pwned=5'>",
    "javascript:window.__pwned=6",
    '<a href="javascript:window.__pwned=7">رابط</a>',
    '<img src=x onerror="window.__DOVREL__.invoke(\'delete_contract\', {id: 1})">',
    '<iframe srcdoc="&lt;script&gt;parent.__pwned=8&lt;/script&gt;"></iframe>',
    "<style>#app{display:none}</style><b>غامق</b>",
    "&lt;b&gt; &amp;amp; &quot; &#39; &nbsp;\u00a0نص",
    "\u202eمعكوس\u202c \u200fعلامة\u200e \u2067عزل\u2069 \u2066ltr\u2069",
    "${window.__pwned=9} {{7*7}} `x` </td></tr></table>",
    "<!-- تعليق --> <![CDATA[ x ]]> </textarea></title>",
]
LONG = "طويل <b>&</b> \"'" * 700  # about 10,000 characters

HOSTILE_SHOWROOM = ('<img src=x onerror="window.__pwned=10">معرض "النور" & \'أولاده\'',
                    "</p><script>window.__pwned=11</script>\u202eبغداد")

# Script nodes, handlers, links, frames, styles or tags that only a payload could have made.
INJECTED = ("#app script, #app iframe, #app style, #app a, #app b, #app i, #app textarea, "
            "#app title, #app [onerror], #app [onload], #app [href], #app img:not([src='/logo.svg'])")

PAGE_PROBES = """
window.__calls = [];
window.__violations = [];
window.addEventListener('dovrel:call', (e) => window.__calls.push(JSON.parse(e.detail).cmd));
document.addEventListener('securitypolicyviolation',
    (e) => window.__violations.push(e.violatedDirective));
"""

# Tries every way from inside a frame to the command channel; what each attempt gave.
FRAME_ATTEMPTS = """
const [target, done] = arguments;
const call = JSON.stringify({ id: 9999, cmd: 'delete_contract', args: { id: target } });
const out = {
  origin: self.origin,
  invoke: typeof window.__DOVREL__,
  handler: typeof (window.webkit && window.webkit.messageHandlers &&
                   window.webkit.messageHandlers.dovrel),
};
for (const [name, attempt] of [
    ['parent', () => parent.dispatchEvent(new CustomEvent('dovrel:call', { detail: call }))],
    ['top', () => top.__DOVREL__.invoke('delete_contract', { id: target })]]) {
  try { attempt(); out[name] = 'reached'; } catch (e) { out[name] = e.name; }
}
done(out);
"""


def rotated(n):
    """Contract `n` of the corpus: every text field holds a payload, a different one per field."""
    texts = {field: PAYLOADS[(n + i) % len(PAYLOADS)] for i, field in enumerate(TEXT_FIELDS)}
    return contract(n, **texts)


class HostileContent(E2ETestCase):
    def setUp(self):
        super().setUp()
        self.register_showroom(*HOSTILE_SHOWROOM)
        self.run_ = self.start()
        self.run_.wait_until("document.getElementById('showroom-info')?.textContent", 10)
        self.run_.driver.execute_script(PAGE_PROBES)

    def visit(self, screen, params, calls):
        """Draws `screen`; checks that only `calls` went out and nothing of a payload ran."""
        run = self.run_
        run.driver.execute_script("window.__calls.length = 0;")
        navigate(run, screen, params)
        # Let every image of the screen load or fail, so that an error handler would have run.
        run.wait_until("[...document.images].every((img) => img.complete)", 10)
        run.driver.execute_async_script(
            "requestAnimationFrame(() => requestAnimationFrame(arguments[0]));")
        state = run.driver.execute_script(
            "return [typeof window.__pwned, window.__calls, window.__violations,"
            " document.querySelectorAll(arguments[0]).length];", INJECTED)
        self.assertEqual(state, ["undefined", calls, [], 0], f"{screen} {params}")

    def test_every_text_field_shows_its_payload_literally_and_nothing_runs(self):
        run = self.run_
        d = run.driver
        records = [rotated(n) for n in range(len(PAYLOADS))]
        records.append(contract(99, **{field: f"{LONG}{field}" for field in TEXT_FIELDS}))
        stored = create_contracts(run, records)
        for record, back in zip(records, stored):
            self.assertEqual({f: back[f] for f in TEXT_FIELDS},
                             {f: record[f] for f in TEXT_FIELDS})

        self.visit("dashboard", None, ["get_current_showroom", "get_contracts_list"])
        self.assertEqual(text_of(run, "#showroom-info"),
                         f"المعرض: {HOSTILE_SHOWROOM[0]} | العنوان: {HOSTILE_SHOWROOM[1]}")
        shown = d.execute_script(
            "return [...document.querySelectorAll('#contracts-list tbody tr')].map("
            "(tr) => [1, 2, 3].map((i) => tr.cells[i].textContent));")
        self.assertEqual(shown, [[c["vehicle_chassis_no"], c["seller_name"], c["buyer_name"]]
                                 for c in reversed(stored)])

        for c in stored:
            self.visit("contract-form", {"id": c["id"]}, ["get_contract"])
            inputs = d.execute_script(
                "return Object.fromEntries([...document.querySelectorAll('#contract-form input')]"
                ".map((e) => [e.id, e.value]));")
            for element_id, field in (("legal-owner", "legal_owner_name"),
                                      ("seller-name", "seller_name"),
                                      ("seller-id", "seller_id_number"),
                                      ("seller-id-place", "seller_id_issuing_place"),
                                      ("seller-phone", "seller_phone"),
                                      ("seller-address", "seller_address"),
                                      ("buyer-name", "buyer_name"),
                                      ("buyer-id", "buyer_id_number"),
                                      ("buyer-id-place", "buyer_id_issuing_place"),
                                      ("buyer-phone", "buyer_phone"),
                                      ("buyer-address", "buyer_address"),
                                      ("vehicle-registration", "vehicle_registration_no"),
                                      ("vehicle-type", "vehicle_type"),
                                      ("vehicle-model", "vehicle_model"),
                                      ("vehicle-color", "vehicle_color"),
                                      ("vehicle-engine", "vehicle_engine_no"),
                                      ("vehicle-chassis", "vehicle_chassis_no")):
                self.assertEqual(inputs[element_id], c[field], element_id)
            self.assertEqual(inputs["contract-id"], str(c["id"]))
            self.assertEqual(value_of(run, "vehicle-category"), "")  # no option is a payload

            self.visit("contract-preview", {"id": c["id"]}, ["get_contract"])
            page = d.execute_script(
                """
                const all = (s) => [...document.querySelectorAll(s)].map((e) => e.textContent);
                return {
                  showroom: all('.contract-header-showroom, .contract-header-address'),
                  owner: all('.contract-section-box')[0],
                  parties: all('.contract-parties-td'),
                  details: all('.contract-detail-value').slice(0, 7),
                  marked: all('.contract-category-item.active'),
                };
                """)
            self.assertEqual(page, {
                "showroom": list(HOSTILE_SHOWROOM),
                "owner": f"المالك القانوني: {c['legal_owner_name']}",
                "parties": [f"{label} {c[f'{side}_{key}']}"
                            for label, key in (("الاسم:", "name"), ("رقم البطاقة:", "id_number"),
                                               ("جهة الإصدار:", "id_issuing_place"),
                                               ("الهاتف:", "phone"), ("العنوان:", "address"))
                            for side in ("seller", "buyer")],
                "details": [c["vehicle_type"], c["vehicle_model"], c["vehicle_color"],
                            c["vehicle_category"], c["vehicle_registration_no"],
                            c["vehicle_engine_no"], c["vehicle_chassis_no"]],
                "marked": [],
            })
        self.assertEqual(run.invoke("get_contracts_list", {"offset": 0, "limit": 50})[1]["total"],
                         len(records))

    def test_a_hostile_contract_saved_again_through_the_form_is_unchanged(self):
        run = self.run_
        d = run.driver
        record = rotated(3)
        record["vehicle_category"] = "taxi"
        (stored,) = create_contracts(run, [record])
        self.visit("contract-form", {"id": stored["id"]}, ["get_contract"])
        # Print preview saves, then draws the printable contract from the record it got back.
        d.execute_script("window.__calls.length = 0;")
        d.find_element("id", "preview-btn").click()
        run.wait_until("document.getElementById('contract-printable')", 10)
        run.wait_until("[...document.images].every((img) => img.complete)", 10)
        state = d.execute_script(
            "return [typeof window.__pwned, window.__calls, window.__violations,"
            " document.querySelectorAll(arguments[0]).length,"
            " document.querySelector('.contract-parties-td').textContent];", INJECTED)
        self.assertEqual(state, ["undefined", ["update_contract"], [], 0,
                                 f"الاسم: {record['seller_name']}"])
        status, again = run.invoke("get_contract", {"id": stored["id"]})
        self.assertEqual(status, "ok", again)
        self.assertEqual({f: again[f] for f in TEXT_FIELDS}, {f: record[f] for f in TEXT_FIELDS})


class FramesOfAnotherOrigin(E2ETestCase):
    def frame_attempts(self, run, attributes, target):
        """Adds a frame with `attributes` to the page and tries the channel from inside it."""
        d = run.driver
        frame = d.execute_async_script(
            """
            const [attributes, done] = arguments;
            const f = document.createElement('iframe');
            for (const [k, v] of Object.entries(attributes)) f.setAttribute(k, v);
            // A frame that the policy blocks may never report its load.
            const timer = setTimeout(() => done(f), 3000);
            f.addEventListener('load', () => { clearTimeout(timer); done(f); }, { once: true });
            document.body.append(f);
            """, attributes)
        d.switch_to.frame(frame)
        try:
            return d.execute_async_script(FRAME_ATTEMPTS, target)
        finally:
            d.switch_to.default_content()

    def test_frames_cannot_reach_the_command_channel(self):
        self.register_showroom()
        run = self.start()
        d = run.driver
        d.execute_script(PAGE_PROBES)
        target, control = create_contracts(run, [contract(1), contract(2)])

        refused = {"invoke": "undefined", "handler": "undefined", "parent": "SecurityError",
                   "top": "SecurityError"}
        for attributes, origin in (
                ({"sandbox": "allow-scripts", "src": "/index.html"}, "null"),
                ({"sandbox": "allow-scripts", "srcdoc": "<p>x</p>"}, "null")):
            out = self.frame_attempts(run, attributes, target["id"])
            self.assertEqual(out, dict(refused, origin=origin), attributes)

        # The policy keeps a data: document out of the page's frames altogether: the frame stays
        # the page's own empty document.
        d.execute_script(
            "const f = document.createElement('iframe'); f.id = 'data-frame';"
            "f.src = 'data:text/html,<p>x</p>'; document.body.append(f);")
        run.wait_until("window.__violations.includes('frame-src')", 10)
        self.assertEqual(d.execute_script(
            "return document.getElementById('data-frame').contentWindow.location.href"),
            "about:blank")

        # Nothing of it arrived: the same call posted by the page itself is carried out.
        self.assertNotIn("delete_contract", d.execute_script("return window.__calls"))
        self.assertEqual(run.invoke("get_contract", {"id": target["id"]})[0], "ok")
        d.execute_script(
            "window.dispatchEvent(new CustomEvent('dovrel:call', { detail: arguments[0] }));",
            json.dumps({"id": 9999, "cmd": "delete_contract", "args": {"id": control["id"]}}))
        self.assertEqual(run.invoke("get_contract", {"id": control["id"]}),
                         ("err", "Query returned no rows"))
        self.assertEqual(run.invoke("get_contract", {"id": target["id"]})[0], "ok")


if __name__ == "__main__":
    unittest.main()
