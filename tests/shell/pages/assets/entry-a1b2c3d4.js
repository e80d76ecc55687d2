import { helper } from "./helper-0f1e2d3c.js";
document.getElementById("app").textContent = helper();
