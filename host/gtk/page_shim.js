// Installed first in every document of the app origin: gives the page window.chrome.webview,
// the messaging object the bridge expects. Messages go out as a DOM event that the gate script
// (in its own script world, out of the page's reach) forwards to the host with the sender's
// origin; replies come back through __nimbra_shim_deliver.
(function () {
  if (window.chrome && window.chrome.webview) return;
  var target = new EventTarget();
  var webview = {
    postMessage: function (message) {
      var text = JSON.stringify(message);
      document.dispatchEvent(new CustomEvent('nimbra-post', { detail: text }));
    },
    addEventListener: function (type, listener, options) {
      target.addEventListener(type, listener, options);
    },
    removeEventListener: function (type, listener, options) {
      target.removeEventListener(type, listener, options);
    }
  };
  Object.defineProperty(window, '__nimbra_shim_deliver', {
    value: function (data) {
      target.dispatchEvent(new MessageEvent('message', { data: data }));
    }
  });
  window.chrome = window.chrome || {};
  window.chrome.webview = webview;
})();
