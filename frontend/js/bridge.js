// The page's one way to the native side: the host installs window.__nimbra__ before the page's
// own scripts run. A page opened without it (from a plain web server, say) has every command
// refused with a reason rather than left waiting; the preview tooling installs its own.
const MISSING = '没有连接到 Quillmere 程序';

function native() {
  return window.__nimbra__ || null;
}

export function invoke(cmd, args) {
  const bridge = native();
  if (!bridge) return Promise.reject(new Error(MISSING));
  try {
    return Promise.resolve(bridge.invoke(cmd, args));
  } catch (e) {
    return Promise.reject(e);
  }
}

export function listen(event, callback) {
  const bridge = native();
  return bridge ? bridge.listen(event, callback) : function () {};
}
